#pragma once

// What the parameter routines ask of the main window's device-ID list: its text (it names the
// unit in the paused-unit note) and the row of glDeviceIdTable that its selection stands for
// (where the pause-state check records the pause kind). The main window installs its list;
// until then the default answers from the shell state: the text is glDeviceID, the row is the
// one of glDeviceIdTable that holds glDeviceID (-1 when there is none).

#include <QString>

namespace vz {

class DeviceIdList {
public:
    virtual ~DeviceIdList();
    // The list's text.
    virtual QString Text() const = 0;
    // The selected row of glDeviceIdTable; -1 when nothing is selected.
    virtual int ListIndex() const = 0;
    // The list's entries in order. The default: one entry per row of glDeviceIdTable, its ID.
    virtual int EntryCount() const;
    virtual QString EntryText(int index) const;

    static DeviceIdList& instance();
    // Installs list (not owned; nullptr puts the default back); returns the previous one.
    static DeviceIdList* setInstance(DeviceIdList* list);
};

}  // namespace vz
