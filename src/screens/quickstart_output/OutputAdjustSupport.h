#pragma once

// What the Output Adjustment logic's source files share: the cells of its rows in the parameter
// table (menu 1), the reply words of the last read, and a few registers and texts. Not for other
// windows.

#include "core/CoreState.h"
#include "core/Frames.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "screens/quickstart_output/OutputAdjust.h"

#include <QString>

namespace vz::output_adjust::detail {

inline constexpr int kMenu = kOutputAdjustMenu;
inline constexpr int32_t kRegRelayModes = 51;  // 51 to 53: one relay mode per byte
inline constexpr int kFactoryWindow = 4;
inline const QString kPumpOperation = QStringLiteral("Pump Operation");

inline const ParamCell& cell(int r, ParamColumn c)
{
    return params().gvParamTable.at(kMenu, r, c);
}
inline void setCell(int r, ParamColumn c, const ParamCell& v)
{
    params().gvParamTable.set(kMenu, r, c, v);
}

// Word k of the last read's reply, or -1 beyond the reply.
inline int32_t replyWord(int k)
{
    const QByteArray& buf = core().gbyRxBuf;
    const int b = 3 + 2 * k;
    if (b + 1 >= buf.size())
        return -1;
    return MakeWord(uint8_t(buf[b]), uint8_t(buf[b + 1]));
}

inline QString deviceText()
{
    return DeviceIdList::instance().Text();
}

}  // namespace vz::output_adjust::detail
