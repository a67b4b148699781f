#include "screens/quickstart_output/QuickStart.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/Waiter.h"
#include "core/ShellState.h"

#include <algorithm>
#include <cmath>

namespace vz {

namespace {

constexpr int kMenu = kQuickStartMenu;
constexpr int kTxSetupMenu = 2;  // the Transducer Set-up window's rows
constexpr int32_t kRegSensorNo = 103;
constexpr int32_t kRegTransducerNo = 404;
constexpr int32_t kRegGn4 = 447;
constexpr int32_t kRegEmptyDist = 452;

const ParamCell& cell(int r, ParamColumn c)
{
    return params().gvParamTable.at(kMenu, r, c);
}
double num(int r, ParamColumn c)
{
    return cell(r, c).toNumber();
}
// Whether the unit confirmed `value` for row r: a row of a table loaded afresh (an
// identification does so) holds none, and its empty cell matches no entry.
bool confirmedAs(int r, int value)
{
    const ParamCell& confirmed = cell(r, ParamColumn::ConfirmedValue);
    return confirmed.isNumber() && int(confirmed.toNumber()) == value;
}
void setCell(int r, ParamColumn c, const ParamCell& v)
{
    params().gvParamTable.set(kMenu, r, c, v);
}
QString label(int r)
{
    return cell(r, ParamColumn::Label).toText();
}
QStringList L(std::initializer_list<const char*> entries)
{
    QStringList list;
    for (const char* e : entries)
        list.append(QString::fromLatin1(e));
    return list;
}

const QStringList kDensity7 = L({"N/A", "0.1-0.6g", "0.6-1.2g", "1.2-3.0g", "3.0-6.0g", "6.0-10 g", "10+ gram"});
const QStringList kDensitySonar = L({"0.1-0.6g", "0.6-1.2g", "1.2-3.0g", "3.0-6.0g", "6.0-10 g", "10+ gram"});
const QStringList kDispFull = L({"Flow Tbl", "Volume", "Flow", "Matrl%", "Material", "Space", "Diff O/P", "AvgMatrl"});
const QStringList kDispTdr = L({"Matrl%", "Material", "Space"});
const QStringList kDispSonar = L({"Material%", "Height", "Depth"});
const QStringList kDisp2 = L({"Level", "% Level", "Distance"});
const QStringList kDisp1 = L({"N/A", "N/A", "N/A", "%Level", "Level", "Space"});
const QStringList kDisp7 = L({"N/A", "N/A", "N/A", "Matrl%", "Material", "Distance"});
const QStringList kDisp8 = L({"Flow", "Head%", "Head", "Space"});
const QStringList kDisp19 = L({"Flow Tbl", "Volume", "Flow", "Matrl%", "Material", "Space"});
const QStringList kMaterials = L({"Liquids", "Solids", "Slurry", "Position"});
const QStringList kMaterialsOld = L({"Liquids", "Solids", "Slurry"});
const QStringList kMaterials19 = L({"Liquids", "Solids", "Slurry", "Position", "Agitated", "Powder", "Reflective"});
const QStringList kModel1Row2 = L({"N/A", "FLOC", "RAS", "BED"});
const QStringList kModel1Row13 = L({"Clarity", "FLOC", "RAS", "BED", "OFF"});
const QStringList kFlowElements = L({"Flow Tbl", "Exp", "V-Notch", "Rec Weir", "RecFlume", "Universl"});
const QStringList kCalcModes = L({"Absolute", "RatioMtr"});
const QStringList kSwitchFailSafe = L({"FSL", "FSH"});
const QStringList kSwitchRelay = L({"Auto", "Manual"});
const QStringList kPresets = L({"Slow", "Medium", "Fast", "View", "Custom"});

// The reply word of register first + k, or -1 beyond the reply.
int32_t replyWordAt(int byte)
{
    const QByteArray& buf = core().gbyRxBuf;
    if (byte < 0 || byte + 1 >= buf.size())
        return -1;
    return MakeWord(uint8_t(buf[byte]), uint8_t(buf[byte + 1]));
}

QString versionText(int32_t soft)
{
    return QString::number(double(soft) / 100.0, 'g', 6);
}

QString deviceText()
{
    return DeviceIdList::instance().Text();
}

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
bool QuickStart::busy()
{
    ParamButton* read = screen_.cmdFunction(0);
    return read && !read->Enabled();
}

void QuickStart::setList(int r, const QStringList& entries)
{
    ParamComboBox& box = row(r);
    box.Clear();
    for (const QString& e : entries)
        box.AddItem(e);
}

void QuickStart::formLoad()
{
    formTag = QStringLiteral("Loading");
    restoreMode = SavedSettingsLoadMark();
    ShowStatus(0, QString());
    loadParameters(model());
    for (int r = 0; r < kQuickStartRows; ++r)
        row(r).setTag(kTagFalse);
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

void QuickStart::formActivate()
{
    shell().ActiveFrmNo = 0;
    shell().gFormOpen[0] = 1;
    if (restoreMode)
        return;
    for (int r = 0; r < kQuickStartRows; ++r)
        row(r).setTag(kTagFalse);
    if (IsDualSensorMode()) {
        SetSelectedSensorNo(-1);
        if (ReadRegistersRetry(shell().glDeviceID, kRegSensorNo, 1, 3, GetRetryWait())) {
            SetSelectedSensorNo(replyWordAt(3));
            lockSensorRows();
        } else {
            ShowStatus(0, QStringLiteral("Read selected sensor number failed."));
        }
    }
    iFillPreset = 3;
    iEmptyPreset = 3;
    view_.setWindowCaption(model() == 11 ? QStringLiteral("Quick Set Menu") : QStringLiteral("Quick Start Menu"));
    formTag.clear();
    bool amp = false;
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
    iAppTypeRow = 2;
    iFailSafeRow = 7;
    iDispModeRow = 10;
    iDispModeOffset = 0;
    iDensityOffset = 0;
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
    for (int r : {iAppTypeRow, iDispModeRow, 13, 14, 15, 12})
        row(r).Clear();
    for (int r = 0; r < kQuickStartRows; ++r)
        view_.setRowLocked(r, false);
    setCell(16, ParamColumn::AddressDec, cell(16, ParamColumn::AddressDecNew));
    setCell(17, ParamColumn::AddressDec, cell(17, ParamColumn::MemMap3));
    for (int r : {4, 16, 17})
        row(r).setEnabled(true);
    setList(iFailSafeRow, GetFailSafeList());
    row(iFailSafeRow).setListIndex(0);

    // Places: every row in its own column; the preset rows beside their rate rows below.
    for (int r = 0; r < kQuickStartRows; ++r)
        places_[size_t(r)] = r <= 10 ? RowPlace{r, 0} : RowPlace{r - 11, 1};
    for (int r : {15, 16})
        row(r).setBackColor(row(0).BackColor());

    blTdrDispList = lModelNo == 11 && v >= 578;
    const bool presetModel = lModelNo == 11 || (lModelNo == 0 && v >= 577 && !f151);
    presetRows_ = presetModel;

    if (lModelNo < 20 && v < 374) {
        setList(2, kMaterialsOld);
        setList(iDispModeRow, kDispFull);
    } else if (lModelNo == 0 || lModelNo == 4 || lModelNo == 11) {
        if (lModelNo == 0 && f151) {
            setList(iDispModeRow, kDispSonar);
            setList(iDensityRow, kDensitySonar);
        } else {
            if (lModelNo == 11 || (lModelNo == 0 && v >= 577)) {
                const auto& apps = dbState().gvAppTypeTable;
                QStringList names;
                for (int a = 0; a < apps.size(); ++a) {
                    if (lModelNo == 11 && (a > 5 || a == 4))
                        continue;
                    names.append(apps[a].value(1).toString());
                }
                setList(iAppTypeRow, names);
                places_[15] = RowPlace{iAppTypeRow + 1, 2};
                places_[16] = RowPlace{iAppTypeRow + 3, 2};
            } else {
                setList(2, kMaterials);
            }
        }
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
        const bool dual = IsDualSensorMode();
        const int addrs[] = {10, 11, 74, 75};
        for (int k = 0; k < 4; ++k)
            setCell(11 + k, ParamColumn::AddressDec, ParamCell(dual ? addrs[k] : 0));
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
        setList(8, GetFailSafeList());
        row(8).setListIndex(0);
        setCell(17, ParamColumn::AddressDec, cell(17, ParamColumn::AddressDecNew));
    } else if (lModelNo >= 20 && lModelNo <= 25) {
        setList(8, kSwitchFailSafe);
        setList(1, kSwitchRelay);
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
        for (int r : {4, 5})
            setCell(r, ParamColumn::AddressDec, high ? cell(r, ParamColumn::AddressDecNew) : ParamCell(0));
    } else {
        setList(2, kMaterials);
        setList(iDispModeRow, kDispFull);
    }

    showRows();
    if (lModelNo == 11)
        applyModel11Places();
    view_.placesChanged();
}

void QuickStart::showRows()
{
    for (int r = 0; r < kQuickStartRows; ++r) {
        ParamComboBox& box = row(r);
        ParamLabel* lab = screen_.labParameter(r);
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

// ---- Read all and write all

QuickStart::Block QuickStart::blockFor() const
{
    if (IsDualSensorMode() || (model() == 1 && soft() >= 374))
        return {10, 17, 13};
    if (blTdrDispList)
        return {12, 17, iDispModeRow};
    if (sonarFrequency())
        return {12, 46, 6};
    if (model() == 100)
        return {12, 3, 3};
    return {12, 17, 11};
}

void QuickStart::decodeOffsetRow(int r, int rawWord, int offset)
{
    const int v = rawWord - offset;
    ParamComboBox& box = row(r);
    if (rawWord >= 0 && v >= 0 && v < box.ListCount()) {
        box.setListIndex(v);
        setCell(r, ParamColumn::ConfirmedValue, ParamCell(v));
        setCell(r, ParamColumn::WorkingValue, ParamCell(v));
        box.setBackColor(kRowOk);
    } else {
        ShowStatus(0, QStringLiteral("Incorrect ") + label(r) + QStringLiteral(" index which is = ") + QString::number(v));
        box.setBackColor(kRowFailed);
    }
}

bool QuickStart::inBlock(int r, const Block& block) const
{
    const int32_t address = int32_t(num(r, ParamColumn::AddressDecNew));
    return address >= block.first && address < block.first + block.registers;
}

// A list row whose register holds its list position plus an offset, taken from the block's
// reply at the row's own register; a register the block does not reach is read on its own.
void QuickStart::decodeBlockRow(int r, int offset, const Block& block)
{
    if (!inBlock(r, block)) {
        readOffsetRow(r, offset);
        return;
    }
    const int p = (int(num(r, ParamColumn::AddressDecNew)) - block.first) * 2 + 3;
    decodeOffsetRow(r, replyWordAt(p), offset);
}

// The shown rows of the block's range whose register lies outside the block (on the new map;
// the old map's rows carry their place in the reply). The rows decoded with an offset are left
// to their decoding.
QList<int> QuickStart::rowsOutsideBlock(const Block& block)
{
    QList<int> rows;
    if (oldMap())
        return rows;
    const bool offsetRows = model() == 2 || sonarFrequency();
    for (int r = 0; r < block.rows && r < kQuickStartRows; ++r) {
        if (offsetRows && (r == iDispModeRow || (sonarFrequency() && r == iDensityRow)))
            continue;
        if (row(r).Visible() && !inBlock(r, block))
            rows.append(r);
    }
    return rows;
}

void QuickStart::readAllRows()
{
    const bool old = oldMap();
    const int32_t dev = shell().glDeviceID;
    for (int r = 0; r < kQuickStartRows; ++r)
        row(r).setTag(kTagFalse);
    WaitMs(200);
    const Block block = blockFor();
    const int N = block.rows;
    const QList<int> outside = rowsOutsideBlock(block);
    if (!BlockRead(block.registers, N, block.first, 0, kMenu, screen_, old)) {
        ShowStatus(0, QStringLiteral("Unable to read successfully..."));
    } else {
        ShowStatus(0, QStringLiteral("Reading a block of data was successful."));
        if (old) {
            if (ParameterRead(2, 2, kMenu, screen_, old)) {
                ShowStatus(0, QStringLiteral("Reading of ") + label(2) + QStringLiteral(" was successful. "));
                ParameterRead(7, 7, kMenu, screen_, old);
            }
        } else if (blTdrDispList) {
            const int d = iDispModeRow;
            if (ReadRegistersRetry(dev, RegDisplayMode, 2, 2, GetRetryWait())) {
                int32_t mode = replyWordAt(3);
                int32_t lock = replyWordAt(5);
                if (mode >= 3 && mode <= 5)
                    mode -= iDispModeOffset;
                setCell(d, ParamColumn::WorkingValue, ParamCell(mode));
                setCell(d + 1, ParamColumn::WorkingValue, ParamCell(lock));
                ParameterUpdate(d, mode, kMenu, screen_);
                ParameterUpdate(d + 1, lock, kMenu, screen_);
                row(d).setBackColor(kRowOk);
                row(d + 1).setBackColor(kRowOk);
            } else {
                ShowStatus(0, QStringLiteral("Reading a Display Mode and Lock Code failed."));
                row(d).setBackColor(kRowFailed);
                row(d + 1).setBackColor(kRowFailed);
            }
        } else if (model() == 2) {
            decodeBlockRow(iDispModeRow, iDispModeOffset, block);
        } else if (sonarFrequency()) {
            // The density row has its own register in the block (the sonar-series layout
            // moves it there).
            decodeBlockRow(iDispModeRow, iDispModeOffset, block);
            decodeBlockRow(iDensityRow, iDensityOffset, block);
            // Row 2 is read on its own, with the other rows the block does not reach.
            QList<int> single = outside;
            if (!single.contains(2))
                single.append(2);
            std::sort(single.begin(), single.end());
            for (int r : single)
                ParameterRead(r, r, kMenu, screen_, old);
            ParameterRead(8, 8, kMenu, screen_, old);
            return;
        }
    }
    // Rows the block does not reach are read one by one, so that none stays empty.
    for (int r : outside)
        ParameterRead(r, r, kMenu, screen_, old);

    if (model() == 100)
        return;
    iAppTypeIndex = row(iAppTypeRow).ListIndex();
    if (model() == 11 && iAppTypeIndex > 3)
        ++iAppTypeIndex;
    if (soft() >= 374) {
        const int32_t m = model();
        if (m == 1) {
            ParameterRead(N, 21, kMenu, screen_, old);
            if (row(13).ListIndex() == 0)
                RelabelLevel2Rows();
        } else if (m == 8) {
            ParameterRead(N, N + 1, kMenu, screen_, old);
            ReadFlowMaxRow(N + 2);
            loadFlowParameters(N + 2);
            for (int r = N + 3; r <= 21; ++r)
                ReadFlowElementRow(r, N + 2);
        } else if (m == 19) {
            ParameterRead(7, 7, kMenu, screen_, old);
            ParameterRead(N, 17, kMenu, screen_, old);
        } else if ((m == 0 && soft() >= 577) || m == 11) {
            SyncRatePreset(iAppTypeRow + 1);
            SyncRatePreset(iAppTypeRow + 3);
        }
    }
    if (N < 10)
        ParameterRead(10, 10, kMenu, screen_, old);
    if (IsDualSensorMode() && model() == 0) {
        if (GetSelectedSensorNo() == -1 && ReadRegistersRetry(dev, kRegSensorNo, 1, 3, GetRetryWait()))
            SetSelectedSensorNo(replyWordAt(3));
        lockSensorRows();
        ParameterRead(N, N + 1, kMenu, screen_, old);
    }
}

void QuickStart::writeAllRows()
{
    writingAll = true;
    const int N = blockFor().rows;
    for (int r = 0; r < N; ++r) {
        cboParameter_Validate(r);
        if (row(r).BackColor() == kRowOk)
            row(r).setBackColor(kRowWritten);
        WaitMs(200);
    }
    if (model() == 0)
        SetDisplayMode(int16_t(row(iDispModeRow).ListIndex()));
    writingAll = false;
}

// ---- Row events

void QuickStart::rowChanged(int index)
{
    if (!formTag.isEmpty() || busy())
        return;
    const bool presetUnit = (model() == 0 && soft() >= 577) || model() == 11;
    if ((index == 15 || index == 16) && presetUnit) {
        presetChanged(index);
        return;
    }
    row(index).setTag(kTagTrue);
}

void QuickStart::presetChanged(int index)
{
    // The preset row itself is never written.
    ParamComboBox& preset = row(index);
    preset.setTag(kTagFalse);
    const int li = preset.ListIndex();
    if (li < 0)
        return;
    const int target = index == 15 ? iAppTypeRow + 1 : iAppTypeRow + 3;
    if (index == 15)
        iFillPreset = li;
    else
        iEmptyPreset = li;
    const int app = row(iAppTypeRow).ListIndex();
    if (li <= 2 && app >= 0) {
        iAppTypeIndex = app + (model() == 11 && app > 3 ? 1 : 0);
        const int column = (index == 15 ? 5 : 6) + 2 * li;
        const auto& apps = dbState().gvAppTypeTable;
        if (iAppTypeIndex < apps.size()) {
            row(target).setText(apps[iAppTypeIndex].value(column).toString());
            rowChanged(target);
            cboParameter_Validate(target);
        }
    }
    const QString caption = screen_.labParameter(target)->Caption();
    const bool custom = preset.Text().contains(QStringLiteral("Custom"));
    view_.setRowLocked(target, !custom);
    view_.setRowToolTip(target, QStringLiteral("The ") + caption + (custom ? QStringLiteral(" is editable.") : QStringLiteral(" is locked.")));
}

bool QuickStart::isPumpControlEntry(int index)
{
    return index == 2 && row(index).Text().trimmed().toUpper() == QStringLiteral("PUMPCONTROL");
}

void QuickStart::cboParameter_DblClick(int index)
{
    if (busy() || index < 0 || index >= kQuickStartRows)
        return;
    const bool old = oldMap();
    const int32_t m = model();
    ParamComboBox& box = row(index);
    if (m == 8 && index >= 14) {
        ReadFlowElementRow(index, 13);
    } else if (m == 8 && index == 13) {
        ReadFlowMaxRow(13);
    } else if (m == 8) {
        ParameterRead(index, index, kMenu, screen_, old);
    } else if (isPumpControlEntry(index)) {
        // The pump entry opens a window and is no value of the unit's: the row shows the App
        // Type the unit holds again before the window opens.
        showUnitValue(index);
        openPumpControl();
    } else if (m == 1 && index == 13) {
        RelabelLevel2Rows();
    } else if (index == iDispModeRow && blTdrDispList) {
        readTdrDisplayMode(index);
    } else if (sonarSeries() && index == iDispModeRow) {
        readOffsetRow(index, iDispModeOffset);
    } else if (sonarSeries() && index == iDensityRow) {
        readOffsetRow(index, iDensityOffset);
    } else if (ParameterRead(index, index, kMenu, screen_, old)) {
        if (m == 1 && (index == 11 || index == 12))
            RelabelLevel2Rows();
        else if (((m == 0 && soft() >= 577) || m == 11) && (index == iAppTypeRow + 1 || index == iAppTypeRow + 3))
            SyncRatePreset(index);
    }
    box.setTag(kTagFalse);
}

void QuickStart::showUnitValue(int r)
{
    const ParamCell confirmed = cell(r, ParamColumn::ConfirmedValue);
    if (confirmed.isNumber()) {
        setCell(r, ParamColumn::WorkingValue, confirmed);
        int32_t value = int32_t(confirmed.toNumber());
        ParameterUpdate(r, value, kMenu, screen_);
    } else {
        // Never read: nothing of the unit's to show.
        row(r).setListIndex(-1);
        row(r).setBackColor(kRowNotRead);
    }
    row(r).setTag(kTagFalse);
}

void QuickStart::readTdrDisplayMode(int r)
{
    if (ReadRegistersRetry(shell().glDeviceID, RegDisplayMode, 1, 2, GetRetryWait())) {
        int32_t raw = replyWordAt(3);
        if (raw >= 3 && raw <= 5)
            raw -= iDispModeOffset;
        setCell(r, ParamColumn::WorkingValue, ParamCell(raw));
        ParameterUpdate(r, raw, kMenu, screen_);
        row(r).setBackColor(kRowOk);
        ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" was successful."));
    } else {
        ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" failed."));
        row(r).setBackColor(kRowFailed);
    }
}

void QuickStart::readOffsetRow(int r, int offset)
{
    const int32_t address = int32_t(num(r, ParamColumn::AddressDecNew));
    if (!ReadRegistersRetry(shell().glDeviceID, address, 1, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" failed."));
        row(r).setBackColor(kRowFailed);
        return;
    }
    const int n = replyWordAt(3) - offset;
    if (n < 0 || n >= row(r).ListCount()) {
        ShowStatus(0, QStringLiteral("Incorrect ") + label(r) + QStringLiteral(" index which is = ") + QString::number(n));
        row(r).setBackColor(kRowFailed);
        return;
    }
    row(r).setListIndex(n);
    setCell(r, ParamColumn::ConfirmedValue, ParamCell(n));
    setCell(r, ParamColumn::WorkingValue, ParamCell(n));
    row(r).setBackColor(kRowOk);
    ShowStatus(0, QStringLiteral("Reading of ") + label(r) + QStringLiteral(" was successful."));
}

void QuickStart::RelabelLevel2Rows()
{
    if (row(13).ListIndex() == 0) {
        setCell(11, ParamColumn::Label, ParamCell(QStringLiteral("LowLevel2 (%)")));
        setCell(12, ParamColumn::Label, ParamCell(QStringLiteral("HiLevel2 (%)")));
        for (int r : {11, 12}) {
            screen_.labParameter(r)->setCaption(label(r) + QStringLiteral(":"));
            const double p = std::clamp(10000.0 - num(r, ParamColumn::WorkingValue), 0.0, 10000.0);
            row(r).setText(QString::number(p / 100.0, 'f', 2));
        }
        return;
    }
    setCell(11, ParamColumn::Label, ParamCell(QStringLiteral("Low Level 2")));
    setCell(12, ParamColumn::Label, ParamCell(QStringLiteral("Hi Level 2")));
    for (int r : {11, 12}) {
        screen_.labParameter(r)->setCaption(label(r) + cell(r, ParamColumn::LabelSuffix).toText());
        if (row(r).BackColor() == kRowOk) {
            int32_t v = int32_t(num(r, ParamColumn::WorkingValue));
            ParameterUpdate(r, v, kMenu, screen_);
        } else {
            ParameterRead(r, r, kMenu, screen_, oldMap());
        }
    }
}

bool QuickStart::ReadFlowMaxRow(int r)
{
    const double value = ReadMultiRegisterValue(int32_t(num(r, ParamColumn::AddressDecNew)), 2, QStringLiteral("Max Flow"));
    if (value < 0) {
        row(r).setBackColor(kRowFailed);
        return false;
    }
    setCell(r, ParamColumn::ConfirmedValue, ParamCell(value));
    setCell(r, ParamColumn::WorkingValue, ParamCell(value));
    const double res = num(r, ParamColumn::resolution);
    const double shown = res != 0 ? value / res * num(r, ParamColumn::DisplayFactor) : value;
    const QString fmt = cell(r, ParamColumn::dataFormat).toText();
    const int decimals = fmt.contains(QLatin1Char('.')) ? int(fmt.size() - fmt.indexOf(QLatin1Char('.')) - 1) : 0;
    row(r).setText(QString::number(shown, 'f', decimals));
    row(r).setBackColor(kRowOk);
    return true;
}

// ---- Write rules

void QuickStart::pauseNote(int32_t address, int r)
{
    ShowPausedNoteAfterChange(shell().glDeviceID, address, label(r), deviceText());
}

bool QuickStart::firmwareRefuses(int index, int p) const
{
    const int32_t v = soft();
    const int32_t m = model();
    const bool disp = index == iDispModeRow;
    if (v < 374)
        return disp && (p <= 1 || p >= 6);
    if (m == 1)
        return (index == 2 && p == 0) || (disp && (p <= 2 || p >= 6)) || (index == 14 && p == 0);
    if (m == 7)
        return disp && (p <= 2 || p >= 6);
    if (v < 394)
        return disp && p == 0;
    return false;
}

void QuickStart::cboParameter_Validate(int index)
{
    if (index < 0 || index >= kQuickStartRows)
        return;
    ParamComboBox& box = row(index);
    ShowStatus(0, QString());
    if (box.Text().trimmed().toUpper() == kNotApplicable)
        return;
    if (!writingAll && busy())
        return;
    if (box.Tag() != kTagTrue)
        return;
    box.setTag(kTagFalse);

    // The pump entry of row 2 is no value of the unit's: it only opens the Pump Control window,
    // which the row's double click (or F5) does. Leaving the row on it writes nothing.
    if (isPumpControlEntry(index)) {
        ShowStatus(0, QStringLiteral("PumpControl opens Pump Control: double-click the row or press F5."));
        return;
    }

    const int32_t dev = shell().glDeviceID;
    const int32_t m = model();
    const int32_t v = soft();
    const int32_t address = int32_t(num(index, ParamColumn::AddressDecNew));
    const QString lab = label(index);

    // The flow transmitter's flow-element rows and the rate rows it derives itself.
    if (m == 8) {
        if (index >= 14) {
            // Flow Max follows the element the unit holds: a refused entry or a failed write
            // changes nothing more, and the refusal stays on panel 1.
            if (WriteFlowElementRow(index, 13) == ElementWrite::Written && RecalcFlowMax())
                pauseNote(address, index);
            return;
        }
        if (index == iAppTypeRow + 1 || index == iAppTypeRow + 3) {
            int32_t w = int32_t(num(index, ParamColumn::WorkingValue));
            ParameterUpdate(index, w, kMenu, screen_);
            ShowStatus(0, QStringLiteral("This value cannot be changed."));
        }
    }

    // Features the firmware lacks.
    if (firmwareRefuses(index, box.ListIndex())) {
        cboParameter_DblClick(index);
        ShowStatus(0, QStringLiteral("Not available in software version ") + versionText(v));
        return;
    }

    // The application type.
    if (index == iAppTypeRow) {
        if (box.Text() == QStringLiteral("Universl")) {
            cboParameter_DblClick(index);
            ShowStatus(0, QStringLiteral("You can only change ") + lab + QStringLiteral(" to Universal via Flow Table."));
            return;
        }
        if ((m == 0 && v >= 577) || m == 11) {
            int a = box.ListIndex();
            if (m == 11 && a > 3)
                ++a;
            const auto& apps = dbState().gvAppTypeTable;
            if (a < 0 || a >= apps.size())
                return;
            const int32_t n = apps[a].value(2).toInt();
            const QString name = apps[a].value(1).toString();
            if (n == int32_t(num(index, ParamColumn::WorkingValue)))
                return;
            if (WriteRegisterRetry(dev, address, n, 3, GetRetryWait())) {
                ShowStatus(0, QStringLiteral("Setting of AppType = ") + name + QStringLiteral(" was successful."));
                box.setBackColor(kRowOk);
                setCell(index, ParamColumn::WorkingValue, ParamCell(n));
                setCell(index, ParamColumn::ConfirmedValue, ParamCell(n));
                iAppTypeIndex = a;
                UpdateControlStatus(index);
                pauseNote(address, index);
            } else {
                ShowStatus(0, QStringLiteral("Setting of AppType = ") + name + QStringLiteral(" failed."));
                box.setBackColor(kRowFailed);
            }
            return;
        }
    }

    const QString entry = box.Text().replace(QLatin1Char(','), QLatin1Char('.'));

    // Percentage levels of model 1 while the second application is "Clarity".
    if (m == 1 && (index == 11 || index == 12) && row(13).ListIndex() == 0) {
        const std::optional<double> typed = NumericText(entry);
        const long e = typed ? std::lround(*typed * 100.0) : -1;
        if (!typed || e < 0 || e > 10000) {
            ShowStatus(0, lab + QStringLiteral(" must be >=0 and <= 100"));
            box.setText(QString::number((10000.0 - num(index, ParamColumn::WorkingValue)) / 100.0, 'f', 2));
            return;
        }
        const int32_t raw = int32_t(10000 - e);
        if (WriteRegisterRetry(dev, address, raw, 2, GetRetryWait())) {
            box.setBackColor(kRowOk);
            ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" was successful."));
            setCell(index, ParamColumn::WorkingValue, ParamCell(raw));
            setCell(index, ParamColumn::ConfirmedValue, ParamCell(raw));
            box.setText(QString::number((10000.0 - raw) / 100.0, 'f', 2));
            pauseNote(address, index);
        } else {
            box.setBackColor(kRowFailed);
            ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" failed."));
        }
        return;
    }

    // Display-mode rows whose register value is offset from the list position.
    if (index == iDispModeRow && (sonarSeries() || m == 2 || blTdrDispList)) {
        const int p = box.ListIndex();
        const int confirmed = int(num(index, ParamColumn::ConfirmedValue));
        if (confirmedAs(index, p))
            return;
        const int value = p + iDispModeOffset;
        const double mn = num(index, ParamColumn::min);
        const double mx = num(index, ParamColumn::max);
        if (value < mn) {
            ShowStatus(0, lab + QStringLiteral(" value must be >= ") + QString::number(mn));
            box.setListIndex(confirmed);
        } else if (value > mx) {
            ShowStatus(0, lab + QStringLiteral(" value must be <= ") + QString::number(mx));
            box.setListIndex(confirmed);
        } else if (WriteRegisterRetry(dev, address, value, 3, GetRetryWait())) {
            box.setBackColor(kRowOk);
            setCell(index, ParamColumn::ConfirmedValue, ParamCell(p));
            setCell(index, ParamColumn::WorkingValue, ParamCell(p));
            ShowStatus(0, QStringLiteral("Changing of ") + lab + QStringLiteral(" was successful."));
            pauseNote(address, index);
        } else {
            box.setBackColor(kRowFailed);
        }
        box.setTag(kTagFalse);
        return;
    }

    // The density row of the sonar series, and GN4 that follows it.
    if (sonarSeries() && index == iDensityRow) {
        const int p = box.ListIndex();
        if (confirmedAs(index, p))
            return;
        if (p >= 0 && p < box.ListCount()) {
            if (!WriteRegisterRetry(dev, address, p + iDensityOffset, 3, GetRetryWait())) {
                box.setBackColor(kRowFailed);
            } else {
                box.setBackColor(kRowOk);
                setCell(index, ParamColumn::ConfirmedValue, ParamCell(p));
                setCell(index, ParamColumn::WorkingValue, ParamCell(p));
                int32_t gn4 = GetGn4Value(int16_t(p));
                if (gn4 < 0) {
                    ShowStatus(0, QStringLiteral("Incorrect ") + lab + QStringLiteral(", GN4 hasn't been changed."));
                } else if (!WriteRegisterRetry(dev, kRegGn4, gn4, 3, GetRetryWait())) {
                    ShowStatus(0, QStringLiteral("Changing of GN4 failed."));
                } else {
                    ShowStatus(0, QStringLiteral("GN4 had been changed according to selection of ") + lab);
                    showRegisterValue(kRegGn4, gn4);
                }
                pauseNote(kRegGn4, index);
            }
        }
        box.setTag(kTagFalse);
        return;
    }

    // Every other row.
    if (!ParamWrFormat(index, kMenu, screen_))
        return;
    if (box.Text().trimmed().isEmpty()) {
        box.setBackColor(kRowFailed);
        return;
    }
    if (m == 8 && index == 13) {
        const double factor = num(index, ParamColumn::DisplayFactor);
        // The number the entry check took (the whole entry: "2abc" was refused there).
        const double raw = RoundHalfEven(NumericText(entry).value_or(0) * num(index, ParamColumn::resolution) / (factor != 0 ? factor : 1));
        QString name = screen_.labParameter(13)->Caption();
        name.chop(1);
        if (WriteMultiRegisterValue(address, raw, 2, name)) {
            box.setBackColor(kRowOk);
            setCell(index, ParamColumn::ConfirmedValue, ParamCell(raw));
            setCell(index, ParamColumn::WorkingValue, ParamCell(raw));
            pauseNote(address, index);
        } else {
            box.setBackColor(kRowFailed);
        }
        box.setTag(kTagFalse);
        return;
    }

    const bool sensorRow = m == 0 && (index == 13 || index == 14) && IsDualSensorMode();
    if (sensorRow) {
        // The transducer number is written while the unit is paused; the unit runs again
        // afterwards on every path.
        ScopedPause pause(dev, GetRetryWait(), GetRetryWait(), GetInfoTxFrequency(), GetInfoTypeValue(),
                          GetSoftVersionInt(), m);
        if (!pause.paused())
            return;
        // The number the entry check took (the whole entry: "2abc" was refused there); one the
        // register cannot hold goes as -1, which is refused and never sent.
        const double transducer = NumericText(entry).value_or(-1);
        const int32_t transducerNo = transducer >= 0 && transducer <= 65535 ? int32_t(std::lround(transducer)) : -1;
        if (!WriteRegisterRetry(dev, kRegTransducerNo, transducerNo, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Change Transducer Id failed."));
            box.setBackColor(kRowFailed);
            int32_t back = int32_t(num(index, ParamColumn::ConfirmedValue));
            ParameterUpdate(index, back, kMenu, screen_);
            return;
        }
        if (!ParameterWrite(index, index, kMenu, screen_, oldMap())) {
            box.setBackColor(kRowFailed);
            return;
        }
        box.setBackColor(kRowOk);
        if (shell().gFormOpen[10] != 0)
            if (auto* info = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Info))) {
                if (ParamComboBox* seven = info->cboParameter(7)) {
                    seven->setText(box.Text());
                    seven->setTag(kTagFalse);
                }
            }
        return;  // the pause ends here
    }

    if (!ParameterWrite(index, index, kMenu, screen_, oldMap())) {
        box.setBackColor(kRowFailed);
        return;
    }
    box.setBackColor(kRowOk);
    afterWrite(index);
}

void QuickStart::afterWrite(int index)
{
    const int32_t m = model();
    if (m == 1) {
        if (index == 2 || index == 13) {
            WriteOutputType2AndAppSel(row(2).ListIndex(), row(13).ListIndex());
            if (index == 13) {
                RelabelLevel2Rows();
                diagnosticsSetter("setAppType2", row(13).ListIndex());
            }
        } else if (index == 11 || index == 12) {
            diagnosticsSetter(index == 11 ? "setLow2" : "setHi2", row(index).ListIndex());
        } else if (index == 14) {
            AutoSetGainThresholdEWidth(row(14).ListIndex());
        } else if (index == 15) {
            AutoSetGainThresholdEWidth2(row(15).ListIndex());
        }
        return;
    }
    if (index == iAppTypeRow + 1 || index == iAppTypeRow + 3) {
        if ((m == 0 && soft() >= 577) || m == 11)
            UpdateControlStatus(index);
        else
            WriteRateDerivedRows();
    }
    if (index == iDispModeRow) {
        SetDisplayMode(int16_t(row(index).ListIndex()));
        diagnosticsSetter("setDispMode", row(index).ListIndex());
    }
    if (m == 8) {
        if (index == 2 || (index == 12 && row(2).ListIndex() == 1)) {
            loadFlowParameters(13);
            for (int r = 14; r <= 21; ++r)
                ReadFlowElementRow(r, 13);
        }
        if (index == 12 || index < 3)
            RecalcFlowMax();
    }
    if (m == 0 && shell().identity.TxFrequency == 151 && int32_t(num(index, ParamColumn::AddressDecNew)) == RegLowLevel) {
        int32_t empty = int32_t(std::lround(1.25 * num(index, ParamColumn::WorkingValue)));
        if (!WriteRegisterRetry(shell().glDeviceID, kRegEmptyDist, empty, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Changing of Empty Dist failed."));
        } else {
            ShowStatus(0, QStringLiteral("Empty Dist had been changed according to changing of ") + label(index));
            showRegisterValue(kRegEmptyDist, empty);
        }
    }
}

// A register written beside the row the user changed: every shown row of this window and of
// an open Transducer Set-up window that reads that register shows the value written. The rows
// are found by their register, since the sonar-series layout moves Empty Dist from the
// Transducer Set-up window (its row 4) to this window and moves the rows after it up by one.
void QuickStart::showRegisterValue(int32_t address, int32_t value)
{
    const auto show = [&](ParameterScreen& screen, int menuNo) {
        for (int r = 0; ParamComboBox* box = screen.cboParameter(r); ++r) {
            if (box->Visible() && RowAddress(menuNo, r, oldMap()) == address) {
                int32_t shown = value;
                ParameterUpdate(r, shown, menuNo, screen);
            }
        }
    };
    show(screen_, kMenu);
    if (ParameterScreen* tx = openScreen(kTxSetupMenu, 0, FormId::TxSetup))
        show(*tx, kTxSetupMenu);
}

}  // namespace vz
