#pragma once

// Entry rules of the vessel window: the parameter slots (dimensions, LowLevel and HiLevel),
// the table grid's texts, colours, cell limits and commits, and the curve as a list of lines.

#include "tables/VesselTable.h"

#include <QLineF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vz::tables {

// ---- Typed entries ----------------------------------------------------------------------

// A box or cell of the table windows reads what the user typed with NumericText: the whole
// entry, "," or "." as decimal mark. An entry that is not one number ("", ".", "1.2.3") is
// refused with ConvertFailedText of the trimmed entry and nothing is taken from it.

// ---- Parameter slots --------------------------------------------------------------------

inline constexpr int kRegLowLevel = 12;
inline constexpr int kRegHiLevel = 13;

// The slot that holds the bottom-section height: the first of slots 4 to 6 whose label,
// trimmed, begins with "h1"; -1 when none. labels holds the captions of slots 0 to 6.
int H1Slot(const QStringList& labels);

// The clamp while typing: when the box's number is above limit, the text for panel 1 and the
// box's new text. caption is the slot label's caption ("Low Level(m): ").
struct SlotClamp {
    QString status;
    QString text;
};
std::optional<SlotClamp> ClampSlotText(const QString& text, const QString& caption, double limit);

// Writes one register to the instrument (one attempt); true on success.
using RegisterWriter = std::function<bool(int reg, int value)>;

struct SlotEntryResult {
    bool ok = false;
    QString message;            // for panel 1 when not ok
    bool wroteLowLevel = false; // register 12 now holds LowLevel
    bool wroteHiLevel = false;  // register 13 now holds HiLevel
    std::vector<int> rewritten; // slots whose boxes show a new value
    bool tooLargeForRegister = false; // a level its register cannot hold: nothing can be sent
};

// ---- The level registers' limit ------------------------------------------------------------
// One rule for every window that writes LowLevel or HiLevel (vessel, head-to-flow and the flow
// transmitter's flow table): an entry the register cannot hold is refused before anything is
// sent, with the limit in the window's own distance unit.

// The largest level registers 12 and 13 hold, in mm.
inline constexpr double kMaxLevelMm = 65535;

// The distance unit a window shows its levels in: mm x factor / 1000 gives the shown number.
struct LevelUnit {
    double factor = 1.0;
    QString text = QStringLiteral("m");
};

// The largest level the registers hold, as a window shows it: "65.535 m", "215.010 ft".
QString MaxLevelText(const LevelUnit& unit);

// The refusal of a LowLevel (index 0) or HiLevel (index 1) entry, in mm as typed, that its
// register cannot hold once taken to whole mm: "LowLevel must be <= 65.535 m". Empty when it
// fits, and for the other slots.
QString LevelRegisterRefusal(int index, double newMm, const LevelUnit& unit);

// Validation of slot `index` with the new value in mm. LowLevel and HiLevel are written to
// the instrument at once through `write`, once they fit their registers (the refusal names the
// limit in `unit`); the other slots are checked against the span and each other. `enabled`:
// the optional h2 and h3 are the user's own.
SlotEntryResult EnterSlot(VesselState& s, int index, double newMm, bool enabled, int h1Slot,
                          const RegisterWriter& write, const LevelUnit& unit = {});

// The universal table after a new LowLevel or HiLevel: point 31, and every point from 30
// downwards that still has the top level, move to LowLevel - HiLevel.
void MoveUniversalTop(VesselState& s);

// ---- Command gates ------------------------------------------------------------------------

// Firmware (version x 100) that holds a volume table, and the one that holds the distance
// adjustment table.
inline constexpr float kVolumeTableVersion = 372;
inline constexpr float kDistanceTableVersion = 551;

// "Read Volume" needs a unit that holds a table.
bool ReadVolumeAllowed(float softVersion);
// "Write Volume" also needs an access level above 0, and for the distance adjustment table the
// later firmware. Every path that enables the button applies this whole rule.
bool WriteVolumeAllowed(float softVersion, int accessLevel, int16_t vesselId);
// The distance adjustment table's button is offered in edition 4 and from access level 7 on.
bool DistanceTableOffered(int editionCode, int accessLevel);

// At a shape change: a bottom-section height not below h2 becomes h2 / 10. True when it moved.
bool LimitBottomHeight(VesselState& s, int h1Slot);

// ---- Grid ---------------------------------------------------------------------------------

enum class TableKind { Regular, Universal, Distance };
TableKind KindOf(int16_t vesselId);

// The four headings of the grid.
QStringList GridHeadings(TableKind kind, const QString& distUnit, const QString& unitText);
// The text of a data cell: row 1 to 32 (point 32 - row), column 0 to 3.
QString CellText(const VesselState& s, int row, int column, double distFactor);

enum class CellColour { Band, Window, Locked };
// The colour of columns 1 to 3 of a data row.
CellColour CellColourOf(const VesselState& s, int row);
// Row 1 (the top point) is hidden in regular tables whose point 30 is at 100 %.
bool RowOneHidden(const VesselState& s);

// In double precision: a value cell of the universal table carries up to eight digits.
struct CellLimits {
    double lower = 0;
    double upper = 0;
};
// Limits of a cell from the numbers shown one row up, in the cell and one row down.
CellLimits LimitsOf(TableKind kind, int row, double above, double own, double below);
// Empty when v may be committed, else the text for panel 1 (limits in the general number form).
QString CheckCellValue(TableKind kind, int row, int column, double v, CellLimits limits);
// A single-precision number as the limit messages write it: up to seven significant digits.
QString SingleText(float v);

// Stores the committed number x of a cell and what follows from it. Empty text on success,
// else the text for panel 1 (what was stored before the fault stays).
QString CommitCell(VesselState& s, int row, int column, double x, double distFactor);
inline const QString kUnexpectedCommitText =
    QStringLiteral("Unexpected error occured. Please report to factory.");

// ---- Curve --------------------------------------------------------------------------------

// The curve in a 3800 x 3800 window, y downwards: nine ticks on each side and the trace from
// (0, 3800) through the 32 points; the span label under it.
inline constexpr double kCurveSize = 3800;
struct VolumeCurve {
    std::vector<QLineF> ticks;
    std::vector<QLineF> trace;
    QString spanLabel;
};
VolumeCurve BuildVolumeCurve(const LinTable& t, double distFactor, const QString& distUnit);

}  // namespace vz::tables
