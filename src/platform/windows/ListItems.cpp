/*
 * Compares the box's texts, in order, with the new list and refills it only on a difference.
 */
#include "platform/windows/ListItems.h"

#include <QComboBox>

namespace vz {

bool SetListItems(QComboBox* box, const QStringList& items)
{
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now == items)
        return false;
    box->clear();
    box->addItems(items);
    return true;
}

}  // namespace vz
