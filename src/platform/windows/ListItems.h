#pragma once

// A list's items set from what a window's logic gives it.

#include <QStringList>

class QComboBox;

namespace vz {

// Gives the list its items, leaving it alone (its choice, its text) when it already holds them;
// true when they were set.
bool SetListItems(QComboBox* box, const QStringList& items);

}  // namespace vz
