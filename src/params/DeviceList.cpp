/*
 * Answers device-ID list queries through one replaceable pointer: the installed list if there is
 * one, otherwise a fallback that reads the shell state afresh on each call.
 */
#include "params/DeviceList.h"

#include "core/ShellState.h"

namespace vz {

namespace {

class ShellDeviceIdList final : public DeviceIdList {
public:
    QString Text() const override { return QString::number(shell().glDeviceID); }
    int ListIndex() const override
    {
        const auto& rows = shell().glDeviceIdTable;
        for (int i = 0; i < rows.size(); ++i) {
            // With duplicate IDs the first row wins.
            if (rows[i][0] == shell().glDeviceID)
                return i;
        }
        return -1;
    }
};

DeviceIdList* installed = nullptr;

}  // namespace

DeviceIdList::~DeviceIdList()
{
    // A list destroyed while installed brings the fallback back; one already replaced leaves its
    // successor in place.
    if (installed == this)
        installed = nullptr;
}

int DeviceIdList::EntryCount() const
{
    return int(shell().glDeviceIdTable.size());
}

QString DeviceIdList::EntryText(int index) const
{
    const auto& rows = shell().glDeviceIdTable;
    // An index of -1 from ListIndex gives an empty text.
    return index >= 0 && index < rows.size() ? QString::number(rows[index][0]) : QString();
}

DeviceIdList& DeviceIdList::instance()
{
    static ShellDeviceIdList fromShell;
    return installed ? *installed : static_cast<DeviceIdList&>(fromShell);
}

DeviceIdList* DeviceIdList::setInstance(DeviceIdList* list)
{
    DeviceIdList* previous = installed;
    installed = list;
    return previous;
}

}  // namespace vz
