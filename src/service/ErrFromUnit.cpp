/*
 * Reads the error ID and error number from the current device in one exchange and reports through
 * a view: green fields with both values on success, red fields and no new text on failure.
 */
#include "service/ErrFromUnit.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/RegisterMap.h"

namespace vz::service {

ErrFromUnitView::~ErrFromUnitView() = default;

bool ReadUnitError(ErrFromUnitView& view)
{
    ShowStatus(0, QStringLiteral("Reading Error ID and Error Number..."));
    if (!ReadRegistersRetry(shell().glDeviceID, RegErrorId, 2, 3, GetRetryWait())) {
        view.setFieldColour(0, kErrFieldFailedColour);
        view.setFieldColour(1, kErrFieldFailedColour);
        ShowStatus(0, QStringLiteral("Read from Error ID and Error No. failed."));
        return false;
    }
    const QByteArray& rx = core().gbyRxBuf;
    view.setFieldColour(0, kErrFieldReadColour);
    view.setFieldColour(1, kErrFieldReadColour);
    // Data starts at byte 3, two bytes a register; the casts keep a byte above 127 from turning
    // negative.
    view.setField(0, QString::number(MakeWord(uint8_t(rx.at(3)), uint8_t(rx.at(4)))));
    view.setField(1, QString::number(MakeWord(uint8_t(rx.at(5)), uint8_t(rx.at(6)))));
    ShowStatus(0, QStringLiteral("Read from Error ID and Error No. was successful."));
    return true;
}

}  // namespace vz::service
