#pragma once

// The unit error code reader without widgets: registers 104 (error ID) and 105 (error number)
// read together from the current device, the two value fields coloured by the outcome.

#include <QString>

#include <cstdint>

namespace vz::service {

inline constexpr uint32_t kErrFieldReadColour = 0x00C0FFC0;   // light green
inline constexpr uint32_t kErrFieldFailedColour = 0x000000FF; // red

class ErrFromUnitView {
public:
    virtual ~ErrFromUnitView();
    virtual void setField(int index, const QString& text) = 0;
    virtual void setFieldColour(int index, uint32_t colour) = 0;
};

// cmdFunction_Click(0): true when both registers were read.
bool ReadUnitError(ErrFromUnitView& view);

}  // namespace vz::service
