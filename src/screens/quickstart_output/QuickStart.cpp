// The Quick Start window's logic: its rows by model and their places, the window's events and
// the rate presets. Read all and the single-row reads are in QuickStartRead.cpp, the writes of
// changed rows in QuickStartWrite.cpp, the follow-ups of a write in QuickStartFollowUps.cpp.

#include "screens/quickstart_output/QuickStart.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/Names.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "core/ShellState.h"
#include "screens/quickstart_output/QuickStartSupport.h"

#include <cmath>

namespace vz {

using namespace quickstart::detail;

namespace {

// The order of the texts matters: callers work with the list index, so an entry added or moved in
// one of the lists below shifts the meaning of those after it.
QStringList Entries(std::initializer_list<const char*> entries)
{
    QStringList list;
    for (const char* e : entries)
        list.append(QString::fromLatin1(e));
    return list;
}

const QStringList kDensity7 = Entries({"N/A", "0.1-0.6g", "0.6-1.2g", "1.2-3.0g", "3.0-6.0g", "6.0-10 g", "10+ gram"});
// Lacks the leading "N/A" of kDensity7, so "0.1-0.6g" is entry 0 here and entry 1 there;
// chooseKeyRows sets iDensityOffset to 1 to match.
const QStringList kDensitySonar = Entries({"0.1-0.6g", "0.6-1.2g", "1.2-3.0g", "3.0-6.0g", "6.0-10 g", "10+ gram"});
const QStringList kDispFull = Entries({"Flow Tbl", "Volume", "Flow", "Matrl%", "Material", "Space", "Diff O/P", "AvgMatrl"});
// Starts with what is entry 3 of kDispFull, which is why loadLevelLists sets iDispModeOffset to 3
// along with this list.
const QStringList kDispTdr = Entries({"Matrl%", "Material", "Space"});
const QStringList kDispSonar = Entries({"Material%", "Height", "Depth"});
const QStringList kDisp2 = Entries({"Level", "% Level", "Distance"});
// The three "N/A" entries keep the first real mode at index 3, where kDispFull has "Matrl%", so
// this list works with an offset of 0.
const QStringList kDisp1 = Entries({"N/A", "N/A", "N/A", "%Level", "Level", "Space"});
const QStringList kDisp7 = Entries({"N/A", "N/A", "N/A", "Matrl%", "Material", "Distance"});
const QStringList kDisp8 = Entries({"Flow", "Head%", "Head", "Space"});
const QStringList kDisp19 = Entries({"Flow Tbl", "Volume", "Flow", "Matrl%", "Material", "Space"});
const QStringList kMaterials = Entries({"Liquids", "Solids", "Slurry", "Position"});
const QStringList kMaterialsOld = Entries({"Liquids", "Solids", "Slurry"});
const QStringList kMaterials19 = Entries({"Liquids", "Solids", "Slurry", "Position", "Agitated", "Powder", "Reflective"});
const QStringList kModel1Row2 = Entries({"N/A", "FLOC", "RAS", "BED"});
const QStringList kModel1Row13 = Entries({"Clarity", "FLOC", "RAS", "BED", "OFF"});
const QStringList kFlowElements = Entries({"Flow Tbl", "Exp", "V-Notch", "Rec Weir", "RecFlume", "Universl"});
const QStringList kCalcModes = Entries({"Absolute", "RatioMtr"});
const QStringList kSwitchFailSafe = Entries({"FSL", "FSH"});
const QStringList kSwitchRelay = Entries({"Auto", "Manual"});
// Entries 0 to 2 pick a rate from the application table in presetChanged. "View" (3) and "Custom"
// (4) carry no rate: they only lock or open the rate row.
const QStringList kPresets = Entries({"Slow", "Medium", "Fast", "View", "Custom"});

}  // namespace


void QuickStartKeyPress(int16_t& keyAscii)
{
    NumberKeyPress(keyAscii);
}

QuickStartView::~QuickStartView() = default;

// ---- The window

QuickStart::QuickStart(ParameterScreen& screen, QuickStartView& view)
    : screen_(screen)
    , view_(view)
{
    for (int r = 0; r < kQuickStartRows; ++r)
        places_[size_t(r)] = r <= 10 ? RowPlace{r, 0} : RowPlace{r - 11, 1};
}

QuickStart::~QuickStart() = default;

int32_t QuickStart::model() const
{
    return shell().identity.ModelCode;
}
int32_t QuickStart::soft() const
{
    // Rounded, not cut off, so that a stored 576.6 counts as 577 in the version checks.
    return int32_t(std::lround(shell().identity.SoftVersion));
}
bool QuickStart::oldMap() const
{
    return shell().identity.oldAmpSoftVer;
}
bool QuickStart::sonarFrequency() const
{
    return GetInfoTxFrequency() == 151;
}
bool QuickStart::sonarSeries() const
{
    return model() == 0 && sonarFrequency();
}
// Button 0 is disabled while a read or write runs, and that state is the only sign used here. A
// screen without the button counts as not busy.
bool QuickStart::busy()
{
    ParamButton* read = screen_.cmdFunction(0);
    return read && !read->Enabled();
}

// Replaces the whole list and selects nothing itself; a caller that needs a selection sets the
// index afterwards.
void QuickStart::setList(int r, const QStringList& entries)
{
    ParamComboBox& box = row(r);
    box.Clear();
    for (const QString& e : entries)
        box.AddItem(e);
}

void QuickStart::formLoad()
{
    // While the tag is not empty, rowChanged ignores every change, so filling the lists below
    // marks no row as edited. formActivate clears the tag, except in restore mode, where it
    // returns earlier.
    formTag = QStringLiteral("Loading");
    restoreMode = SavedSettingsLoadMark();
    ShowStatus(0, QString());
    loadParameters(model());
    for (int r = 0; r < kQuickStartRows; ++r)
        row(r).setTag(kTagFalse);
    // Saved settings are being loaded: both buttons are enabled and the flow element table is left
    // as it is. A normal load enables button 0 only.
    if (restoreMode) {
        if (ParamButton* b = screen_.cmdFunction(0))
            b->setEnabled(true);
        if (ParamButton* b = screen_.cmdFunction(1))
            b->setEnabled(true);
        return;
    }
    InitFlowElementTable();
    if (ParamButton* b = screen_.cmdFunction(0))
        b->setEnabled(true);
}

// Opens the row of the selected sensor and locks the other one: sensor 1 has row 13, sensor 2 row
// 14. Any other number, such as the -1 set before the sensor is read, leaves both locks unchanged.
void QuickStart::lockSensorRows()
{
    const int32_t n = GetSelectedSensorNo();
    if (n == 1) {
        view_.setRowLocked(13, false);
        view_.setRowLocked(14, true);
    } else if (n == 2) {
        view_.setRowLocked(13, true);
        view_.setRowLocked(14, false);
    }
}

void QuickStart::rowsShownAgain()
{
    // As the read: the sonar series' rows have no rate presets.
    if (!sonarFrequency() && ((model() == 0 && soft() >= 577) || model() == 11)) {
        // Each preset row with the rate row it governs. With the application type in row 2 the
        // rate rows are 3 and 5; on model 11, where it is in row 4, they are 5 and 7.
        for (const auto& [presetRow, rateRow] : {std::pair{15, iAppTypeRow + 1}, std::pair{16, iAppTypeRow + 3}}) {
            if (!screen_.labParameter(rateRow) || !screen_.cboParameter(rateRow) || !screen_.cboParameter(presetRow))
                continue;
            const QString caption = screen_.labParameter(rateRow)->Caption();
            // The lock is derived from the text the preset shows, so the preset must be up to date
            // before this runs. Any text other than "Custom", an empty one included, locks the
            // rate row.
            const bool custom = row(presetRow).Text().contains(QStringLiteral("Custom"));
            view_.setRowLocked(rateRow, !custom);
            view_.setRowToolTip(rateRow, QStringLiteral("The ") + caption
                                             + (custom ? QStringLiteral(" is editable.") : QStringLiteral(" is locked.")));
        }
    }
    // Uses the sensor number already known; nothing is read from the unit here.
    if (IsDualSensorMode())
        lockSensorRows();
}

// The presets are matched to the restored rates first, because rowsShownAgain decides the locks of
// the rate rows from the preset texts.
void QuickStart::rowsRestored()
{
    if (!sonarFrequency()) {
        for (const int rateRow : {iAppTypeRow + 1, iAppTypeRow + 3})
            if (screen_.cboParameter(rateRow) && screen_.cboParameter(rateRow == iAppTypeRow + 1 ? 15 : 16))
                SyncRatePreset(rateRow);
    }
    rowsShownAgain();
}

void QuickStart::formActivate()
{
    shell().ActiveFrmNo = 0;
    shell().gFormOpen[0] = 1;
    if (restoreMode)
        return;
    // Each activation outside restore mode drops the change marks, so an edit made before it no
    // longer counts as changed until the row changes again.
    for (int r = 0; r < kQuickStartRows; ++r)
        row(r).setTag(kTagFalse);
    if (IsDualSensorMode()) {
        // Cleared before the read, so that a failed read leaves no sensor selected instead of the
        // previous one.
        SetSelectedSensorNo(-1);
        if (ReadRegistersRetry(shell().glDeviceID, kRegSensorNo, 1, 3, GetRetryWait())) {
            SetSelectedSensorNo(replyWordAt(3));
            lockSensorRows();
        } else {
            ShowStatus(0, QStringLiteral("Read selected sensor number failed."));
        }
    }
    // Index 3 is "View", which picks no rate. showRows selects these remembered entries the next
    // time it builds the preset rows.
    iFillPreset = 3;
    iEmptyPreset = 3;
    view_.setWindowCaption(model() == 11 ? QStringLiteral("Quick Set Menu") : QStringLiteral("Quick Start Menu"));
    // From here on rowChanged accepts changes again.
    formTag.clear();
    bool amp = false;
    // The reset is offered from access level 2 up, and then only from a minimum version that
    // depends on the model: model 4 shows it at 726 but not at 725. Models not listed never show
    // it.
    if (shell().gbyAccessPriority >= 2) {
        const int32_t m = model();
        const int32_t v = soft();
        amp = (m == 0 && v >= 572 && !sonarFrequency()) || (m == 1 && v >= 573) || (m == 4 && v >= 726)
              || (m == 19 && v >= 570);
    }
    view_.setAmpResetVisible(amp);
}

// ---- Rows by model

void QuickStart::loadParameters(int32_t lModelNo)
{
    const int32_t v = soft();
    const bool f151 = sonarFrequency();
    // The order of the steps matters. The key rows come first because resetRows clears and fills
    // them; the two flags must be set before the lists and the row display use them; showRows
    // needs the final addresses; and the model 11 places come after showRows, which could
    // otherwise show the hidden application row again.
    chooseKeyRows(lModelNo, f151);
    resetRows();
    blTdrDispList = lModelNo == 11 && v >= 578;
    presetRows_ = lModelNo == 11 || (lModelNo == 0 && v >= 577 && !f151);
    loadListsByModel(lModelNo, v, f151);
    showRows();
    if (lModelNo == 11)
        applyModel11Places();
    view_.placesChanged();
}

// The rows that hold the application type, the fail-safe mode and the display mode, and the
// offsets of the display mode's and density's entries, by model (the sonar series its own).
void QuickStart::chooseKeyRows(int32_t lModelNo, bool f151)
{
    // Defaults for models without a branch below. iDensityRow has no default: only the sonar
    // branch sets it, and loadLevelLists uses it only for sonar units.
    iAppTypeRow = 2;
    iFailSafeRow = 7;
    iDispModeRow = 10;
    iDispModeOffset = 0;
    iDensityOffset = 0;
    // Model 11 is tested before the frequency, so its layout wins whatever the frequency; for
    // other models the frequency wins over the model 2 branch.
    if (lModelNo == 11) {
        iAppTypeRow = 4;
        iFailSafeRow = 2;
        iDispModeRow = 9;
    } else if (f151) {
        iFailSafeRow = 4;
        iDispModeRow = 6;
        iDensityRow = 7;
        iAppTypeRow = 20;
        iDensityOffset = 1;
        iDispModeOffset = 3;
    } else if (lModelNo == 2) {
        iDispModeRow = 0;
        iDispModeOffset = 3;
        iFailSafeRow = 4;
    }
}

// Every row as before any model's rules: lists emptied, unlocked, enabled, addresses of rows 16
// and 17 from the map, the fail-safe list, the places of the design.
void QuickStart::resetRows()
{
    for (int r : {iAppTypeRow, iDispModeRow, 13, 14, 15, 12})
        row(r).Clear();
    for (int r = 0; r < kQuickStartRows; ++r)
        view_.setRowLocked(r, false);
    // loadSwitchRows and the model 19 branch overwrite these addresses, so they are taken from the
    // map again on each load. The two rows use different map columns.
    setCell(16, ParamColumn::AddressDec, cell(16, ParamColumn::AddressDecNew));
    setCell(17, ParamColumn::AddressDec, cell(17, ParamColumn::MemMap3));
    // Undoes the disabling by loadSwitchRows.
    for (int r : {4, 16, 17})
        row(r).setEnabled(true);
    setList(iFailSafeRow, GetFailSafeList());
    row(iFailSafeRow).setListIndex(0);

    // Places: every row in its own column; the preset rows beside their rate rows below.
    for (int r = 0; r < kQuickStartRows; ++r)
        places_[size_t(r)] = r <= 10 ? RowPlace{r, 0} : RowPlace{r - 11, 1};
    // Undoes the preset colour that showRows may have given these rows on an earlier load.
    for (int r : {15, 16})
        row(r).setBackColor(row(0).BackColor());
}

// The lists of the rows, and the rows a model gives meanings of its own.
void QuickStart::loadListsByModel(int32_t lModelNo, int32_t v, bool f151)
{
    // Tested before the models: below version 374 any model under 20 gets these two lists and none
    // of its own branch, so model 8 at 373 has no flow elements in row 2.
    if (lModelNo < 20 && v < 374) {
        setList(2, kMaterialsOld);
        setList(iDispModeRow, kDispFull);
    } else if (lModelNo == 0 || lModelNo == 4 || lModelNo == 11) {
        loadLevelLists(lModelNo, v, f151);
    } else if (lModelNo == 1) {
        row(13).Clear();
        row(14).Clear();
        setList(2, kModel1Row2);
        setList(iDispModeRow, kDisp1);
        setList(13, kModel1Row13);
        setList(14, kDensity7);
        setList(15, kDensity7);
    } else if (lModelNo == 2) {
        setList(iDispModeRow, kDisp2);
    } else if (lModelNo == 7) {
        setList(2, kMaterials);
        setList(iDispModeRow, kDisp7);
    } else if (lModelNo == 8) {
        setList(2, kFlowElements);
        setList(iDispModeRow, kDisp8);
        setList(12, kCalcModes);
        const int16_t unit = GetVolumeUnitIndex();
        setCell(13, ParamColumn::dataFormat,
                ParamCell(unit == 2 || unit == 5 ? QStringLiteral("0.0") : QStringLiteral("0.0000")));
    } else if (lModelNo == 19) {
        row(13).Clear();
        setList(iDispModeRow, kDisp19);
        setList(2, kMaterials19);
        setList(13, kMaterials19);
        // Model 19 has a second fail-safe list in row 8, next to the one resetRows put in row 7.
        setList(8, GetFailSafeList());
        row(8).setListIndex(0);
        setCell(17, ParamColumn::AddressDec, cell(17, ParamColumn::AddressDecNew));
    } else if (lModelNo >= 20 && lModelNo <= 25) {
        loadSwitchRows();
    } else {
        setList(2, kMaterials);
        setList(iDispModeRow, kDispFull);
    }
}

// Models 0, 4 and 11: the materials or the application list, the pump entry, the display modes,
// and the dual sensor's rows.
void QuickStart::loadLevelLists(int32_t lModelNo, int32_t v, bool f151)
{
    // The sonar case comes first, so a sonar unit of version 577 or later does not get the
    // application list.
    if (lModelNo == 0 && f151) {
        setList(iDispModeRow, kDispSonar);
        setList(iDensityRow, kDensitySonar);
    } else if (lModelNo == 11 || (lModelNo == 0 && v >= 577)) {
        loadApplicationList(lModelNo);
    } else {
        setList(2, kMaterials);
    }
    // Has to follow the filling of row 2, since setList empties the row. After the four entries of
    // kMaterials it becomes entry 4.
    if (v >= 514 && !f151 && shell().gbyAccessPriority >= 7)
        row(2).AddItem(QStringLiteral("PumpControl"));
    if (!f151) {
        if (blTdrDispList) {
            setList(iDispModeRow, kDispTdr);
            iDispModeOffset = 3;
        } else {
            setList(iDispModeRow, kDispFull);
        }
    }
    // Rows 11 to 14 get addresses 10, 11, 74 and 75 on a dual sensor unit, so k = 2 gives row 13
    // address 74. Otherwise they get 0, which makes showRows hide them.
    const bool dual = IsDualSensorMode();
    const int addrs[] = {10, 11, 74, 75};
    for (int k = 0; k < 4; ++k)
        setCell(11 + k, ParamColumn::AddressDec, ParamCell(dual ? addrs[k] : 0));
}

// The application type's list from the application table (model 11 leaves out entry 4 and
// those after 5), with the preset rows beside the rate rows.
void QuickStart::loadApplicationList(int32_t lModelNo)
{
    const auto& apps = dbState().gvAppTypeTable;
    QStringList names;
    for (int a = 0; a < apps.size(); ++a) {
        // Model 11 keeps table entries 0, 1, 2, 3 and 5, so its list index 4 is table entry 5.
        // presetChanged undoes this shift; the two must be changed together.
        if (lModelNo == 11 && (a > 5 || a == 4))
            continue;
        names.append(apps[a].value(1).toString());
    }
    setList(iAppTypeRow, names);
    // Column 2 is beside the rate rows. The line equals the row number here because rows 0 to 10
    // still have their design places; applyModel11Places sets both again for model 11.
    places_[15] = RowPlace{iAppTypeRow + 1, 2};
    places_[16] = RowPlace{iAppTypeRow + 3, 2};
}

// Point-level switches: their fail-safe and relay lists, the switch points as percentages, the
// rows a remote switch or a higher access level opens.
void QuickStart::loadSwitchRows()
{
    setList(8, kSwitchFailSafe);
    setList(1, kSwitchRelay);
    // An address above 0 is what makes showRows show a row and its label. The rows are disabled
    // below, so they only display.
    setCell(16, ParamColumn::AddressDec, ParamCell(1));
    setCell(17, ParamColumn::AddressDec, ParamCell(1));
    setCell(16, ParamColumn::Label, ParamCell(QStringLiteral("SwOn(%)")));
    setCell(17, ParamColumn::Label, ParamCell(QStringLiteral("SwOff(%)")));
    for (int r : {4, 16, 17})
        row(r).setEnabled(false);
    if (!GetIsRemoteSwitch()) {
        view_.setRowLocked(0, true);
        view_.setRowLocked(5, true);
    }
    const bool high = shell().gbyAccessPriority >= 7;
    // Below access level 7 the address 0 hides rows 4 and 5.
    for (int r : {4, 5})
        setCell(r, ParamColumn::AddressDec, high ? cell(r, ParamColumn::AddressDecNew) : ParamCell(0));
}

void QuickStart::showRows()
{
    for (int r = 0; r < kQuickStartRows; ++r) {
        ParamComboBox& box = row(r);
        ParamLabel* lab = screen_.labParameter(r);
        // The address decides first: row 15 or 16 with an address of its own appears as an
        // ordinary row even on a unit with presets. Only without one does it become a preset row,
        // with no label since it stands beside its rate row.
        if (num(r, ParamColumn::AddressDec) > 0) {
            lab->setCaption(label(r) + cell(r, ParamColumn::LabelSuffix).toText());
            lab->setVisible(true);
            box.setVisible(true);
            box.setShowDropButtonWhen(num(r, ParamColumn::Type) == 1 ? kDropButtonFocus : kDropButtonNever);
        } else if ((r == 15 || r == 16) && presetRows_) {
            lab->setVisible(false);
            box.setVisible(true);
            box.setShowDropButtonWhen(kDropButtonFocus);
            setList(r, kPresets);
            box.setListIndex(r == 15 ? iFillPreset : iEmptyPreset);
            box.setBackColor(kRowPreset);
        } else {
            lab->setVisible(false);
            box.setVisible(false);
        }
    }
}

void QuickStart::applyModel11Places()
{
    row(iAppTypeRow).setVisible(false);
    screen_.labParameter(iAppTypeRow)->setVisible(false);
    for (int j = 5; j <= 10; ++j)
        places_[size_t(j)] = RowPlace{j - 1, 0};
    // The preset rows stay beside the rate rows, which moved up one line.
    places_[15] = RowPlace{places_[size_t(iAppTypeRow + 1)].line, 2};
    places_[16] = RowPlace{places_[size_t(iAppTypeRow + 3)].line, 2};
}

// ---- Row events

void QuickStart::rowChanged(int index)
{
    // Changes made while the window loads or a read or write runs are not the user's edits and
    // must not mark the row.
    if (!formTag.isEmpty() || busy())
        return;
    const bool presetUnit = (model() == 0 && soft() >= 577) || model() == 11;
    if ((index == 15 || index == 16) && presetUnit) {
        presetChanged(index);
        return;
    }
    // Marks the row as changed.
    row(index).setTag(kTagTrue);
}

void QuickStart::presetChanged(int index)
{
    // The preset row itself is never written.
    ParamComboBox& preset = row(index);
    preset.setTag(kTagFalse);
    const int li = preset.ListIndex();
    // With nothing selected the remembered preset stays as it was.
    if (li < 0)
        return;
    const int target = index == 15 ? iAppTypeRow + 1 : iAppTypeRow + 3;
    if (index == 15)
        iFillPreset = li;
    else
        iEmptyPreset = li;
    const int app = row(iAppTypeRow).ListIndex();
    if (li <= 2 && app >= 0) {
        // Turns the list index back into the table index: on model 11 list entry 4 is table entry
        // 5, as loadApplicationList skips entry 4.
        iAppTypeIndex = app + (model() == 11 && app > 3 ? 1 : 0);
        // The table holds fill and empty rates in alternating columns: fill 5, 7, 9 and empty 6,
        // 8, 10 for Slow, Medium, Fast. Fast in row 16 gives 6 + 2 * 2 = 10.
        const int column = (index == 15 ? 5 : 6) + 2 * li;
        const auto& apps = dbState().gvAppTypeTable;
        if (iAppTypeIndex < apps.size()) {
            row(target).setText(apps[iAppTypeIndex].value(column).toString());
            // The rate row must be marked as changed before its validation runs. The target is
            // never row 15 or 16, so this call does not come back into presetChanged.
            rowChanged(target);
            cboParameter_Validate(target);
            // The preset shows what the rate row now holds: a refused or failed write leaves
            // the unit's rate, and the preset that matches it (none when the rate is unknown).
            SyncRatePreset(target);
            return;
        }
    }
    // Reached for "View" and "Custom", and also for a rate preset when no application is selected
    // or its index lies beyond the table; the rate then keeps its value and only the lock and
    // tooltip change.
    const QString caption = screen_.labParameter(target)->Caption();
    const bool custom = preset.Text().contains(QStringLiteral("Custom"));
    view_.setRowLocked(target, !custom);
    view_.setRowToolTip(target, QStringLiteral("The ") + caption + (custom ? QStringLiteral(" is editable.") : QStringLiteral(" is locked.")));
}

}  // namespace vz
