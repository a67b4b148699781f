#pragma once

// What the Quick Start logic's source files share: the cells of its rows in the parameter table
// (menu 0), the reply words of the last read, and the texts it joins. Not for other windows.

#include "core/CoreState.h"
#include "core/Frames.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "screens/quickstart_output/QuickStart.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace vz::quickstart::detail {

inline constexpr int kMenu = kQuickStartMenu;
inline constexpr int kTxSetupMenu = 2;  // the Transducer Set-up window's rows
inline constexpr int32_t kRegSensorNo = 103;
inline constexpr int32_t kRegTransducerNo = 404;
inline constexpr int32_t kRegGn4 = 447;
inline constexpr int32_t kRegEmptyDist = 452;

inline const ParamCell& cell(int r, ParamColumn c)
{
    return params().gvParamTable.at(kMenu, r, c);
}
inline double num(int r, ParamColumn c)
{
    return cell(r, c).toNumber();
}
// Whether the unit confirmed `value` for row r: a row of a table loaded afresh (an
// identification does so) holds none, and its empty cell matches no entry.
inline bool confirmedAs(int r, int value)
{
    const ParamCell& confirmed = cell(r, ParamColumn::ConfirmedValue);
    return confirmed.isNumber() && int(confirmed.toNumber()) == value;
}
inline void setCell(int r, ParamColumn c, const ParamCell& v)
{
    params().gvParamTable.set(kMenu, r, c, v);
}
inline QString label(int r)
{
    return cell(r, ParamColumn::Label).toText();
}

// The reply word at byte `byte` of the last reply, or -1 beyond the reply.
inline int32_t replyWordAt(int byte)
{
    const QByteArray& buf = core().gbyRxBuf;
    if (byte < 0 || byte + 1 >= buf.size())
        return -1;
    return MakeWord(uint8_t(buf[byte]), uint8_t(buf[byte + 1]));
}

inline QString versionText(int32_t soft)
{
    return QString::number(double(soft) / 100.0, 'g', 6);
}

inline QString deviceText()
{
    return DeviceIdList::instance().Text();
}

}  // namespace vz::quickstart::detail
