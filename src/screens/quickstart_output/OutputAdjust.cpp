// The Output Adjustment window's logic: its rows by model, their lists and places, and the
// window's events. Read All and the single-row read are in OutputAdjustRead.cpp, the writes of
// changed rows in OutputAdjustWrite.cpp, the relay set points, switch points and switch buttons
// in OutputAdjustSwitchPoints.cpp.

#include "screens/quickstart_output/OutputAdjust.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/Status.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "params/TypeWord.h"
#include "platform/system/SettingsStore.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"
#include "screens/quickstart_output/OutputAdjustSupport.h"

#include <QRegularExpression>

#include <cmath>

namespace vz {

using namespace output_adjust::detail;

namespace {

// The design grid: the tops of the seven lines and the three columns (label, value box).
constexpr std::array<int, 7> kTops = {60, 398, 736, 1074, 1412, 1750, 2088};
constexpr RowGeometry place(int column, int line)
{
    constexpr int labels[] = {60, 3850, 7650};
    constexpr int combos[] = {1800, 5580, 9370};
    return RowGeometry{labels[column], combos[column], kTops[size_t(line)]};
}
std::array<RowGeometry, kOutputAdjustRows> designGrid()
{
    std::array<RowGeometry, kOutputAdjustRows> g{};
    const int first[] = {0, 2, 3, 4, 5, 6, 18};
    const int second[] = {1, 7, 9, 11, 13, 15, 19};
    const int third[] = {17, 8, 10, 12, 14, 16};
    for (int l = 0; l < 7; ++l) {
        g[size_t(first[l])] = place(0, l);
        g[size_t(second[l])] = place(1, l);
    }
    for (int l = 0; l < 6; ++l)
        g[size_t(third[l])] = place(2, l);
    return g;
}

QStringList L(std::initializer_list<const char*> entries)
{
    QStringList list;
    for (const char* e : entries)
        list.append(QString::fromLatin1(e));
    return list;
}

const QStringList kSpeeds = L({"1200", "4800", "9600", "19200", "38400", "57600"});
const QStringList kRelayModes = L({"OFF", "FS", "EN", "DEN"});
const QStringList kPumpRelayModes = L({"OFF", "FS", "EN", "DEN", "Pump Control"});
const QStringList kFlowRelayModes =
    L({"OFF", "FS", "EN HEAD", "DEN HEAD", "EN FLOW", "DEN FLOW", "EN TEMP", "DEN TEMP", "TIME"});
const QStringList kActuatorModes = L({"ActuaOut", "Actua In", "Off", "Actuator", "Brush", "Solenoid"});
const QStringList kAnalogModes = L({"4mA-20mA", "20mA-4mA", "Park-4mA", "Park-8mA", "Park12mA", "Park16mA", "Park20mA"});
}  // namespace

void OutputAdjustKeyPress(int16_t& keyAscii, int32_t modelCode)
{
    // Times of day are typed as hours:minutes; every other key is a number box's.
    if (keyAscii == ':' && modelCode == 8)
        return;
    NumberKeyPress(keyAscii);
}

int GetRelayModeRow(int r)
{
    return r >= 7 && r <= 16 ? (r - 7) / 2 + 2 : 255;
}

bool IsRelaySetPointName(const QString& addressName)
{
    static const QRegularExpression kName(QStringLiteral("^Relay[1-5](SP|SetPoint)[12]$"));
    return kName.match(addressName.trimmed()).hasMatch();
}

OutputAdjustView::~OutputAdjustView() = default;

OutputAdjust::OutputAdjust(ParameterScreen& screen, OutputAdjustView& view)
    : screen_(screen)
    , view_(view)
    , places_(designGrid())
{
}

OutputAdjust::~OutputAdjust() = default;

int32_t OutputAdjust::model() const
{
    return shell().identity.ModelCode;
}
int32_t OutputAdjust::soft() const
{
    return int32_t(std::lround(shell().identity.SoftVersion));
}
bool OutputAdjust::oldMap() const
{
    return shell().identity.oldAmpSoftVer;
}
bool OutputAdjust::switchModel() const
{
    return model() >= 20 && model() <= 25;
}
bool OutputAdjust::remote() const
{
    return GetIsRemoteSwitch();
}
bool OutputAdjust::busy()
{
    ParamButton* read = screen_.cmdFunction(0);
    return read && !read->Enabled();
}
double OutputAdjust::cellNum(int r, int column) const
{
    return cell(r, ParamColumn(column)).toNumber();
}
int32_t OutputAdjust::newAddress(int r) const
{
    return int32_t(cellNum(r, int(ParamColumn::AddressDecNew)));
}
bool OutputAdjust::relaySetPointRow(int r) const
{
    return GetRelayModeRow(r) != 255 && IsRelaySetPointName(cell(r, ParamColumn::AddressName).toText());
}
QString OutputAdjust::rowLabel(int r) const
{
    return cell(r, ParamColumn::Label).toText();
}

void OutputAdjust::setList(int r, const QStringList& entries)
{
    ParamComboBox& box = row(r);
    box.Clear();
    for (const QString& e : entries)
        box.AddItem(e);
}

// A text that a list row does not offer (such as "Pump Operation") is shown as an extra entry.
void OutputAdjust::showText(int r, const QString& text)
{
    ParamComboBox& box = row(r);
    if (!box.isNumericRow()) {
        bool found = false;
        for (int i = 0; i < box.ListCount() && !found; ++i) {
            box.setListIndex(i);
            found = box.Text() == text;
        }
        if (!found) {
            box.AddItem(text);
            box.setListIndex(box.ListCount() - 1);
        }
        return;
    }
    box.setText(text);
}

void OutputAdjust::showRow(int r, bool visible)
{
    row(r).setVisible(visible);
    lab(r).setVisible(visible);
}

void OutputAdjust::EnableCommandButtons(bool blEnabled)
{
    for (int b = 0; b < 2; ++b)
        if (ParamButton* button = screen_.cmdFunction(b))
            button->setEnabled(blEnabled);
    view_.setSwitchButtonsEnabled(blEnabled);
}

// ---- Load, activation, unload

void OutputAdjust::formLoad()
{
    lReplyWaitMs = int32_t(core().gbyResponseTime) * 100 + 100;
    ShowStatus(0, QString());
    setList(0, kSpeeds);
    row(0).setListIndex(0);
    loadParameters(model());
    view_.setRowLocked(1, true);
    if (ParamButton* b = screen_.cmdFunction(0))
        b->setEnabled(true);
}

void OutputAdjust::formActivate()
{
    shell().ActiveFrmNo = 1;
    shell().gFormOpen[1] = 1;
    if (shell().mainTag == QLatin1String("Load") || shell().mainTag == QLatin1String("Application"))
        return;
    // Speed and protocol need level 2; the speed is not the user's over a dial-up modem.
    const bool dialUp = shell().gbyCommType == 1;
    view_.lockRowByLevel(0, [dialUp](int level) { return level >= 2 && !dialUp; });
    view_.lockRowByLevel(1, [](int level) { return level >= 2; });
    if (model() != 8)
        view_.setRowFontSize(7, 10);
    lLowLevelRaw = -1;
    lHiLevelRaw = -1;
    lProbeCalRaw = -1;
    if (switchModel()) {
        view_.setSwitchButtonsVisible(true);
        view_.setWindowCaption(QStringLiteral("Advance"));
    } else {
        view_.setSwitchButtonsVisible(false);
        view_.setWindowCaption(model() == 5   ? QStringLiteral("Advance Setup")
                               : model() == 2 ? QStringLiteral("Advanced")
                                              : QStringLiteral("Output Adjustment"));
    }
    // The flow transmitter's logged-data opener.
    view_.setLoggedDataControlsVisible(model() == kFlowTransmitterModel);
    if (model() == 5) {
        view_.setWidths(3765, 3550);
        if (shell().gbyAccessPriority < 4)
            for (int r = 1; r <= 5; ++r)
                view_.lockRowByLevel(r, [](int level) { return level >= 4; });
    } else {
        view_.setWidths(11310, 3420);
    }
}

void OutputAdjust::formUnload()
{
    if (MainShell* main = MainShell::current()) {
        shell().gsCommSettings = main->MSComm1().settings();
        main->settings().save(QStringLiteral("Properties"), QStringLiteral("Settings"), shell().gsCommSettings);
    }
    shell().gFormOpen[1] = 0;
}

// ---- Rows by model

void OutputAdjust::loadParameters(int32_t lModelNo)
{
    loadProtocolList(lModelNo);
    places_ = designGrid();  // every row back on the design grid
    showAddressedRows();
    applyTypeMode(lModelNo);
    loadListsByModel(lModelNo);
    if (lModelNo < 20)
        FillAnalogModeLists();
    placeRelayAndAnalogRows(lModelNo);
    view_.placesChanged();
}

// The protocol list; FF/PA on the level units and remote switches whose firmware has it.
void OutputAdjust::loadProtocolList(int32_t lModelNo)
{
    row(11).Clear();
    setList(1, L({"ModBus", "HART", "Profibus DP", "DeviceNet"}));
    if (soft() >= 570 && (lModelNo == 0 || lModelNo == 1))
        row(1).AddItem(QStringLiteral("FF/PA"));
    else if (lModelNo >= 21 && lModelNo <= 26 && GetIsRemoteSwitch() && soft() >= 739)
        row(1).AddItem(QStringLiteral("FF/PA"));
    row(1).setListIndex(0);
}

// Rows with an address on the old map are shown, the others hidden; none is marked changed.
void OutputAdjust::showAddressedRows()
{
    for (int r = 0; r < kOutputAdjustRows; ++r) {
        if (cellNum(r, int(ParamColumn::AddressDec)) > 0) {
            lab(r).setCaption(rowLabel(r) + cell(r, ParamColumn::LabelSuffix).toText());
            showRow(r, true);
            row(r).setEnabled(true);
            row(r).setShowDropButtonWhen(int(cellNum(r, int(ParamColumn::Type))) == 1 ? kDropButtonFocus
                                                                                     : kDropButtonNever);
        } else {
            showRow(r, false);
        }
        row(r).setTag(kTagFalse);
    }
}

// Two-wire and integral units (the type word's mode) hide the rows they have not; a two-wire
// model 2 shows its fixed speed and protocol.
void OutputAdjust::applyTypeMode(int32_t lModelNo)
{
    const int32_t typeWord = shell().identity.TypeWord;
    if (lModelNo == 11 && (typeWord & 0x40))
        iTypeMode = 1;
    else
        iTypeMode = GetTypeMode(typeWord);
    if (iTypeMode == 1 && lModelNo == 2) {
        for (int r = 2; r <= 16; ++r)
            showRow(r, false);
        places_[18].top = places_[2].top;
        places_[19].top = places_[2].top;
        row(0).setEnabled(false);
        row(1).setEnabled(false);
        if (shell().gbyCommType == 0) {
            row(0).setListIndex(kSpeeds.indexOf(QStringLiteral("19200")));
            showText(1, QStringLiteral("Modbus"));
        } else {
            row(0).setListIndex(0);
            showText(1, QStringLiteral("Hart"));
        }
    } else if (iTypeMode == 1) {
        for (int r = 2; r <= 19; ++r)
            showRow(r, false);
    } else if (iTypeMode == 2) {
        for (int r : {4, 5, 6, 11, 12, 13, 14, 15, 16})
            showRow(r, false);
    }
}

// The lists of the relay and mode rows by model.
void OutputAdjust::loadListsByModel(int32_t lModelNo)
{
    if (lModelNo == 1) {
        setList(6, kActuatorModes);
        row(6).setListIndex(0);
        for (int r = 2; r <= 4; ++r)
            setList(r, kRelayModes);
    } else if (lModelNo == 4) {
        setList(2, kPumpRelayModes);
        setList(3, kRelayModes);
        setList(4, kRelayModes);
        for (int r : {5, 6, 13, 14, 15, 16})
            showRow(r, false);
        setList(5, L({"1", "2", "3"}));
    } else if (lModelNo == 5) {
        setList(1, L({"3", "2", "1"}));
        setList(2, L({"4800", "9600", "19200", "57600", "115200"}));
        setList(3, L({"PLC Only", "Modem Only", "Shared"}));
        setList(4, L({"2 Wire", "234 Wire"}));
        setList(5, L({"Read & Write", "Read Only"}));
        places_[1] = RowGeometry{places_[2].labelLeft, places_[2].comboLeft, 398};
    } else if (lModelNo == 8) {
        for (int r = 2; r <= 6; ++r)
            setList(r, kFlowRelayModes);
        row(2).AddItem(QStringLiteral("TOTALISER"));
    } else if (lModelNo >= 20 && lModelNo <= 25) {
        loadSwitchLists(lModelNo);
    } else {
        for (int r = 2; r <= 6; ++r)
            setList(r, kRelayModes);
    }
}

// Point-level switches: auto or manual in row 2, rows 12 and 13 by kind (models 24 and 25 show
// row 13, a remote one row 12's list too), rows 3 to 10 disabled, the span's choices in row 11.
void OutputAdjust::loadSwitchLists(int32_t lModelNo)
{
    setList(2, L({"Auto", "Manual"}));
    for (int r : {5, 6, 12})
        showRow(r, false);
    if (lModelNo <= 23) {
        showRow(13, false);
        places_[13] = RowGeometry{3850, 5580, 1412};
    } else {
        places_[13] = places_[17];
        showRow(13, true);
        if (GetIsRemoteSwitch()) {
            setList(12, L({"Remote", "Master", "Slave"}));
            showRow(12, true);
        }
    }
    for (int r = 3; r <= 10; ++r)
        row(r).setEnabled(false);
    setList(11, L({"0", "1", "2", "3", "4", "5"}));
}

// Each relay beside its first set point; the analog rows on the first line (model 19's two
// side by side on the analog line).
void OutputAdjust::placeRelayAndAnalogRows(int32_t lModelNo)
{
    for (int i = 2; i <= 6; ++i)
        places_[size_t(i)].top = lModelNo == 5 ? 338 * i + 60 : places_[size_t(2 * i + 3)].top;
    if (lModelNo == 19) {
        const int top18 = places_[18].top;
        places_[17] = RowGeometry{places_[0].labelLeft, places_[0].comboLeft, top18};
        places_[18] = RowGeometry{places_[1].labelLeft, places_[1].comboLeft, top18};
    } else {
        places_[17] = RowGeometry{places_[8].labelLeft, places_[8].comboLeft, places_[0].top};
        places_[18].labelLeft = places_[0].labelLeft;
        places_[18].comboLeft = places_[0].comboLeft;
    }
}

void OutputAdjust::FillAnalogModeLists()
{
    const int32_t m = model();
    std::vector<int> rows;
    if (m == 1)
        rows = {5};
    else if (m == 2)
        rows = {18};
    else if (m == 19)
        rows = {17, 18};
    else
        rows = {17};
    const QStringList entries = GetInfoTxFrequency() == 151 ? kAnalogModes.mid(0, 2) : kAnalogModes;
    for (int r : rows)
        setList(r, entries);
}

}  // namespace vz
