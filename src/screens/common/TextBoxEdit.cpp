/*
 * Forwards copying to a line edit that may already be destroyed.
 */
#include "screens/common/TextBoxEdit.h"

#include <QLineEdit>

namespace vz {

void classTextBoxEdit::Copy()
{
    if (textBox_)
        textBox_->copy();
}

}  // namespace vz
