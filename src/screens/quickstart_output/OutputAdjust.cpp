#include "screens/quickstart_output/OutputAdjust.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/SwitchRegisters.h"
#include "params/TypeWord.h"
#include "platform/SettingsStore.h"
#include "platform/StatusSink.h"
#include "platform/Waiter.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "core/ShellState.h"
#include "flowmeter/RelaySetPoints.h"

#include <QRegularExpression>

#include <cmath>

namespace vz {

namespace {

constexpr int kMenu = kOutputAdjustMenu;
constexpr int32_t kRegCommand = 100;
constexpr int32_t kRestartAmp = 32768;
constexpr int32_t kRegRelayModes = 51;  // 51 to 53: one relay mode per byte
constexpr int32_t kRegLowLevel = 12;
constexpr int kDiagnosticsWindow = 5;
constexpr int kFactoryWindow = 4;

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
const QString kPumpOperation = QStringLiteral("Pump Operation");

const ParamCell& cell(int r, ParamColumn c)
{
    return params().gvParamTable.at(kMenu, r, c);
}
void setCell(int r, ParamColumn c, const ParamCell& v)
{
    params().gvParamTable.set(kMenu, r, c, v);
}

int32_t replyWord(int k)
{
    const QByteArray& buf = core().gbyRxBuf;
    const int b = 3 + 2 * k;
    if (b + 1 >= buf.size())
        return -1;
    return MakeWord(uint8_t(buf[b]), uint8_t(buf[b + 1]));
}

QString deviceText()
{
    return DeviceIdList::instance().Text();
}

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
    // 1. Protocol list.
    row(11).Clear();
    setList(1, L({"ModBus", "HART", "Profibus DP", "DeviceNet"}));
    if (soft() >= 570 && (lModelNo == 0 || lModelNo == 1))
        row(1).AddItem(QStringLiteral("FF/PA"));
    else if (lModelNo >= 21 && lModelNo <= 26 && GetIsRemoteSwitch() && soft() >= 739)
        row(1).AddItem(QStringLiteral("FF/PA"));
    row(1).setListIndex(0);

    // 2. Every row back on the design grid.
    places_ = designGrid();

    // 3. Rows with an address on the old map are shown.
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

    // 4. Two-wire and integral units.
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

    // 5. Lists by model.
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
    } else {
        for (int r = 2; r <= 6; ++r)
            setList(r, kRelayModes);
    }

    // 6. Analog output modes.
    if (lModelNo < 20)
        FillAnalogModeLists();

    // 7. Each relay beside its first set point.
    for (int i = 2; i <= 6; ++i)
        places_[size_t(i)].top = lModelNo == 5 ? 338 * i + 60 : places_[size_t(2 * i + 3)].top;

    // 8. The analog rows.
    if (lModelNo == 19) {
        const int top18 = places_[18].top;
        places_[17] = RowGeometry{places_[0].labelLeft, places_[0].comboLeft, top18};
        places_[18] = RowGeometry{places_[1].labelLeft, places_[1].comboLeft, top18};
    } else {
        places_[17] = RowGeometry{places_[8].labelLeft, places_[8].comboLeft, places_[0].top};
        places_[18].labelLeft = places_[0].labelLeft;
        places_[18].comboLeft = places_[0].comboLeft;
    }
    view_.placesChanged();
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

// ---- Read All and Write All

void OutputAdjust::cmdFunction_Click(int index)
{
    ScreenInUse use(screen_);
    // An operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    EnableCommandButtons(false);
    for (int r = 0; r < kOutputAdjustRows; ++r)
        row(r).setTag(kTagFalse);
    const int n = model() == 1 ? 6 : switchModel() ? 4 : 10;
    if (index == 1) {
        ParameterWrite(0, 16, kMenu, screen_, oldMap());
    } else if (index == 0) {
        readTag = QStringLiteral("Reading");
        readAllBody(n);
    }
    // The common end, also after a relay mode that is no entry of its list.
    for (int r = 7; r <= 7 + n && r < kOutputAdjustRows; ++r)
        view_.setRowTextColour(r, 0);
    EnableCommandButtons(true);
    readTag.clear();
    if (screen_.Visible())
        view_.focusReadButton();
}

bool OutputAdjust::readAllBody(int n)
{
    loadParameters(model());
    const int32_t m = model();
    if (m == 5) {
        ParameterRead(0, 5, kMenu, screen_, oldMap());
        row(4).setEnabled(row(5).ListIndex() != 1);
        return true;
    }
    if (m == 2) {
        for (int r = 17; r <= 19; ++r)
            ParameterRead(r, r, kMenu, screen_, oldMap());
        row(0).setBackColor(row(3).BackColor());
        row(1).setBackColor(row(3).BackColor());
        return true;
    }
    ParameterRead(0, 1, kMenu, screen_, oldMap());
    row(0).setEnabled(row(1).ListIndex() != 1);

    // The set-point block.
    if (m != 8 && !switchModel() && iTypeMode != 1) {
        for (int r = 7; r <= 7 + n && r < kOutputAdjustRows; ++r)
            view_.setRowTextColour(r, row(r).BackColor());
        if (!BlockRead(n + 1, n, oldMap() ? 50 : 35, 7, kMenu, screen_, oldMap()))
            ShowStatus(0, QStringLiteral("Unable to read successfully..."));
        // The rows that the unit's map gives meanings of their own (model 26 keeps the switch
        // map: probe log, logged temperatures, hysteresis) lie outside the set-point block:
        // each shown number row of them is read by itself.
        for (int r = 7; r <= 6 + n && r < kOutputAdjustRows; ++r) {
            if (!relaySetPointRow(r) && row(r).Visible() && row(r).isNumericRow())
                ParameterRead(r, r, kMenu, screen_, oldMap());
        }
    }

    if (m == 1) {
        ParameterRead(2, 6, kMenu, screen_, oldMap());
        for (int i = 2; i <= 4; ++i)
            setRlySPPty(row(i).ListIndex(), i);
        if (!BlockRead(4, 4, 45, 13, kMenu, screen_, oldMap()))
            ShowStatus(0, QStringLiteral("Unable to read successfully..."));
        return true;
    }
    if (m == 4) {
        if (ParameterRead(2, 2, kMenu, screen_, oldMap()))
            showPumpRows();
        for (int i = 2; i <= 4; ++i)
            if (row(i).Text() != kPumpOperation)
                setRlySPPty(row(i).ListIndex(), i);
        ParameterRead(17, 17, kMenu, screen_, oldMap());
        return true;
    }
    if (switchModel()) {
        if (ReadRegisterBit(shell().glDeviceID, newAddress(2), 4, rowLabel(2))) {
            row(2).setBackColor(kRowOk);
            row(2).setListIndex(GetBitRead());
            row(3).setEnabled(GetBitRead() == 1);
            row(4).setEnabled(GetBitRead() == 1);
        } else {
            row(2).setBackColor(kRowFailed);
        }
        if (BlockRead(2, 2, remote() ? 435 : 35, 3, kMenu, screen_, oldMap()))
            ShowSwitchPointPercent(3, 4, false);
        if (BlockRead(7, 4, remote() ? 444 : 44, 7, kMenu, screen_, oldMap())) {
            int32_t first = replyWord(0);
            ParameterUpdate(13, first, kMenu, screen_);
            row(13).setBackColor(kRowOk);
            ShowSwitchPointPercent(7, 8, true);
        }
        ParameterRead(11, 11, kMenu, screen_, oldMap());
        if (row(12).Visible())
            ParameterRead(12, 12, kMenu, screen_, oldMap());
        return true;
    }

    if (!oldMap()) {
        const BusyPointer busy;
        const bool ok = ReadRegistersRetry(shell().glDeviceID, 44, 11, 3, lReplyWaitMs);
        if (ok) {
            const int32_t w51 = replyWord(kRegRelayModes - 44);
            const int32_t w52 = replyWord(kRegRelayModes + 1 - 44);
            const int32_t w53 = replyWord(kRegRelayModes + 2 - 44);
            const int bytes[5] = {w51 & 0xFF, (w51 >> 8) & 0xFF, w52 & 0xFF, (w52 >> 8) & 0xFF, w53 & 0xFF};
            for (int i = 2; i <= 6; ++i) {
                const int b = bytes[i - 2];
                if (!row(i).setListIndex(b)) {
                    // A mode that is no entry of the row's list ends Read All here.
                    ShowStatus(0, QStringLiteral("Invalid relay mode %1 of %2.").arg(b).arg(rowLabel(i)));
                    return false;
                }
                setCell(i, ParamColumn::ConfirmedValue, ParamCell(b));
                setCell(i, ParamColumn::WorkingValue, ParamCell(b));
                row(i).setBackColor(kRowOk);
            }
            for (int i = 2; i <= 6; ++i) {
                setRlySPPty(row(i).ListIndex(), i);
                if (m == 8)
                    for (int sp : {2 * i + 3, 2 * i + 4})
                        if (row(sp).Enabled())
                            cboParameter_DblClick(sp);
            }
        } else {
            ShowStatus(0, QStringLiteral("Unable to read successfully..."));
            for (int i = 2; i <= 6; ++i)
                row(i).setBackColor(kRowFailed);
        }
    } else if (iTypeMode != 1) {
        ParameterRead(2, 6, kMenu, screen_, oldMap());
        for (int i = 2; i <= 6; ++i)
            setRlySPPty(row(i).ListIndex(), i);
    }
    ParameterRead(17, 17, kMenu, screen_, oldMap());
    if (m == 19) {
        ParameterRead(18, 18, kMenu, screen_, oldMap());
        ShowAnalog2FromReply();
    }
    return true;
}

// The analog 2 mode (model 19) is the high byte of the register just read into row 18.
void OutputAdjust::ShowAnalog2FromReply()
{
    // The exchange came through when panel 1 reports the read (the whole word may be no index).
    const QByteArray& buf = core().gbyRxBuf;
    const QString read = QStringLiteral("Read from ") + rowLabel(18) + QStringLiteral("- was Successful");
    if (StatusSink::instance().panelText(1) != read || buf.size() < 5)
        return;  // the read failed: the row is red already
    const int hi = uint8_t(buf[3]);
    if (hi < row(18).ListCount()) {
        row(18).setListIndex(hi);
        setCell(18, ParamColumn::ConfirmedValue, ParamCell(hi));
        setCell(18, ParamColumn::WorkingValue, ParamCell(hi));
        row(18).setBackColor(kRowOk);
    } else {
        row(18).setBackColor(kRowFailed);
        ShowStatus(0, QStringLiteral("Reading of Analog 2 failed."));
    }
}

// The pump number of row 5 (model 4) read from the unit, then the take-over of rows 3 and 4.
void OutputAdjust::showPumpRows()
{
    if (row(2).ListIndex() == 4) {
        showRow(5, true);
        readPumpNumber(5);
    } else {
        showRow(5, false);
        row(3).setEnabled(true);
        row(4).setEnabled(true);
        ParameterRead(3, 4, kMenu, screen_, oldMap());
    }
}

void OutputAdjust::readPumpNumber(int r5)
{
    if (!ReadRegistersRetry(shell().glDeviceID, newAddress(r5), 1, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Reading of pump number failed."));
        row(r5).setBackColor(kRowFailed);
        return;
    }
    ShowStatus(0, QStringLiteral("Reading of pump number was successful."));
    row(r5).setBackColor(kRowOk);
    const int32_t n = replyWord(0);
    if (n >= 1 && n <= 3) {
        setCell(r5, ParamColumn::ConfirmedValue, ParamCell(n - 1));
        setCell(r5, ParamColumn::WorkingValue, ParamCell(n - 1));
        row(r5).setListIndex(n - 1);
    }
    pumpTakeOver(int(cellNum(r5, int(ParamColumn::WorkingValue))));
}

void OutputAdjust::pumpTakeOver(int p)
{
    if (p == 0) {
        row(3).setEnabled(true);
        row(4).setEnabled(true);
        ParameterRead(3, 4, kMenu, screen_, oldMap());
    } else if (p == 1) {
        row(3).setEnabled(false);
        showText(3, kPumpOperation);
        row(3).setBackColor(kRowTakenOver);
        row(4).setEnabled(true);
        ParameterRead(4, 4, kMenu, screen_, oldMap());
    } else if (p == 2) {
        for (int r : {3, 4}) {
            showText(r, kPumpOperation);
            row(r).setEnabled(false);
            row(r).setBackColor(kRowTakenOver);
        }
    }
}

void OutputAdjust::setPointsByOff()
{
    for (int r = 2; r <= 4; ++r) {
        const int a = 2 * r + 3, b = 2 * r + 4;
        if (row(r).Text().toUpper() == QLatin1String("OFF")) {
            for (int sp : {a, b}) {
                row(sp).setEnabled(false);
                showText(sp, kNotApplicable);
            }
        } else {
            for (int sp : {a, b}) {
                int32_t v = int32_t(cellNum(sp, int(ParamColumn::WorkingValue)));
                ParameterUpdate(sp, v, kMenu, screen_);
                row(sp).setEnabled(true);
            }
        }
    }
}

// ---- Relay set points, switch points, switch buttons

void OutputAdjust::setRlySPPty(int iRelayModeIndex, int iParaIndex)
{
    if (model() == 1 && (iParaIndex == 5 || iParaIndex == 6))
        return;
    const int r1 = 2 * iParaIndex + 3, r2 = r1 + 1;
    if (r1 < 7 || r2 > 16)
        return;
    // Rows that the unit's map does not name set points of this relay keep the map's own label,
    // unit and scale, and are enabled as the rows' build left them.
    if (!relaySetPointRow(r1) || !relaySetPointRow(r2))
        return;
    if (iRelayModeIndex >= 8) {
        row(r1).setEnabled(true);
        row(r2).setEnabled(false);
        showText(r2, kNotApplicable);
    } else if (iRelayModeIndex == 0 || iRelayModeIndex == 1) {
        for (int r : {r1, r2}) {
            row(r).setEnabled(false);
            showText(r, kNotApplicable);
            row(r).setBackColor(kRowTakenOver);
        }
    } else {
        row(r1).setEnabled(true);
        row(r2).setEnabled(true);
    }
    if (r1 == 7)
        view_.setRowFontSize(7, row(2).ListIndex() == 9 ? 8 : 10);
    if (!(model() == 4 && iRelayModeIndex == 4))
        SetRelaySetPointProps(iRelayModeIndex, {r1, r2});
    for (int r : {r1, r2})
        lab(r).setCaption(rowLabel(r) + cell(r, ParamColumn::LabelSuffix).toText());
}

bool OutputAdjust::ReadProbeCalAndLevels()
{
    const int32_t dev = shell().glDeviceID;
    if (lProbeCalRaw == -1) {
        if (ReadRegistersRetry(dev, remote() ? 428 : 28, 1, 3, GetRetryWait()))
            lProbeCalRaw = replyWord(0);
        else
            ShowStatus(0, QStringLiteral("Read ProbCal failed."));
    }
    if (lLowLevelRaw == -1 || lHiLevelRaw == -1) {
        if (ReadRegistersRetry(dev, kRegLowLevel, 2, 3, GetRetryWait())) {
            lLowLevelRaw = replyWord(0);
            lHiLevelRaw = replyWord(1);
        } else {
            ShowStatus(0, QStringLiteral("Read Low/Hi level failed."));
        }
    }
    return lProbeCalRaw >= 0 && lLowLevelRaw >= 0 && lHiLevelRaw >= 0;
}

void OutputAdjust::ShowSwitchPointPercent(int iRow1, int iRow2, bool blCrossed)
{
    const double raw1 = cellNum(iRow1, int(ParamColumn::WorkingValue));
    const double raw2 = cellNum(iRow2, int(ParamColumn::WorkingValue));
    if (!ReadProbeCalAndLevels())
        return;
    if (lLowLevelRaw - lHiLevelRaw <= 0)
        return;
    for (int r : {iRow1, iRow2})
        lab(r).setCaption(rowLabel(r) + QStringLiteral("(%)") + cell(r, ParamColumn::LabelSuffix).toText());
    row(iRow1).setText(switchPointPercentText(blCrossed ? raw2 : raw1));
    row(iRow2).setText(switchPointPercentText(blCrossed ? raw1 : raw2));
}

// A raw switch point as a percentage of the span below ProbeCal (the caches are known and the
// span is above 0); a point above ProbeCal shows 0.
QString OutputAdjust::switchPointPercentText(double raw) const
{
    const double p = (double(lProbeCalRaw) - raw) / double(lLowLevelRaw - lHiLevelRaw) * 100.0;
    return FormatPicture(p < 0 ? 0.0 : p, QStringLiteral("0.0"));
}

// Switch row 3 or 4 shows the point the unit last confirmed again: in percent when the span is
// known, otherwise as read; a row never read stays empty.
void OutputAdjust::showSwitchPointAgain(int r)
{
    const ParamCell confirmed = cell(r, ParamColumn::ConfirmedValue);
    setCell(r, ParamColumn::WorkingValue, confirmed);
    if (!confirmed.isNumber())
        row(r).setText(QString());
    else if (ReadProbeCalAndLevels() && lLowLevelRaw - lHiLevelRaw > 0)
        row(r).setText(switchPointPercentText(confirmed.toNumber()));
    else
        restoreShown(r);
}

bool OutputAdjust::WriteSwitchPointPercent(int iRow)
{
    const int32_t a = newAddress(iRow);
    const QString text = row(iRow).Text();
    // An entry that is not a number as a whole is no switch point (taken as 0 it would move the
    // point to ProbeCal, cut to its leading digits it would move it elsewhere): nothing is
    // written and the row shows the unit's point again.
    const std::optional<double> percent = NumericText(text);
    if (!percent) {
        if (text.trimmed().isEmpty())
            row(iRow).setBackColor(kRowFailed);
        else
            ShowStatus(0, ConvertFailedText(text));
        showSwitchPointAgain(iRow);
        return false;
    }
    if (!ReadProbeCalAndLevels())
        return false;
    const double f = *percent / 100.0;
    const double span = double(lLowLevelRaw - lHiLevelRaw);
    double raw = double(lProbeCalRaw) - span * f;
    if (raw < 0)
        raw = 0;
    raw = RoundHalfEven(raw);
    if (raw > 65535) {
        // Beyond the register: refused, never sent cut short.
        ShowStatus(0, QStringLiteral("Change ") + lab(iRow).Caption() + QStringLiteral(" failed."));
        row(iRow).setBackColor(kRowFailed);
        return false;
    }
    if (WriteRegisterRetry(shell().glDeviceID, a, int32_t(raw), 3, GetRetryWait())) {
        row(iRow).setBackColor(kRowOk);
        row(iRow).setText(FormatPicture(f * 100.0, QStringLiteral("0.0")));
        // The unit confirmed the point: a later refused entry shows this one again.
        setCell(iRow, ParamColumn::ConfirmedValue, ParamCell(raw));
        setCell(iRow, ParamColumn::WorkingValue, ParamCell(raw));
        return true;
    }
    ShowStatus(0, QStringLiteral("Change ") + lab(iRow).Caption() + QStringLiteral(" failed."));
    row(iRow).setBackColor(kRowFailed);
    return false;
}

void OutputAdjust::refreshFactory()
{
    if (shell().gFormOpen[kFactoryWindow] == 0)
        return;
    if (auto* factory = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Factory)))
        factory->cmdFunction_Click(0);
}

void OutputAdjust::cmdCorvCalibrat_Click()
{
    ScreenInUse use(screen_);
    EnableCommandButtons(false);
    const bool rem = remote();
    const bool ok = RunCalMounting(shell().glDeviceID, model(), rem ? 500 : 100, rem ? 506 : 106, rem ? 1 : 0);
    if (ok)
        refreshFactory();
    EnableCommandButtons(true);
}

void OutputAdjust::cmdResetLog4Corv_Click()
{
    ScreenInUse use(screen_);
    EnableCommandButtons(false);
    const int32_t dev = shell().glDeviceID;
    const bool rem = remote();
    if (!WriteRegisterRetry(dev, rem ? 446 : 46, 0, 3, GetRetryWait())) {
        ShowStatus(0, QStringLiteral("Resetting of ProbeMax was failed."));
    } else {
        ShowStatus(0, QStringLiteral("Resetting of Probe Max was successful."));
        if (!WriteRegisterRetry(dev, rem ? 445 : 45, 0xFFFF, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Resetting of ProbeMin was failed."));
        } else {
            cmdFunction_Click(0);
            refreshFactory();
            ShowStatus(0, QStringLiteral("Resetting of ProbeMin and ProbeMin was successful."));
        }
    }
    EnableCommandButtons(true);
}

// ---- Row events

void OutputAdjust::rowChanged(int index)
{
    if (readTag != QLatin1String("Reading"))
        row(index).setTag(kTagTrue);
}

void OutputAdjust::cboParameter_DblClick(int index)
{
    if (index < 0 || index >= kOutputAdjustRows)
        return;
    if (readTag != QLatin1String("Reading") && busy())
        return;
    if (!row(index).Enabled())
        return;
    ScreenInUse use(screen_);
    const int32_t m = model();
    bool common = true;
    if (m == 8 && index >= 7 && index <= 16) {
        const int mode = row(GetRelayModeRow(index)).ListIndex();
        const int32_t address = mode == kRelayTotaliser ? int32_t(RegRelayTotaliserSetPoint) : newAddress(index);
        double value = ReadRelaySetPoint(mode, address, rowLabel(index), index);
        if (value >= 0) {
            if (mode == 8) {
                row(index).setText(GetRelayValueText());
            } else {
                if (mode == 6 || mode == 7)
                    value -= 2732;
                const double shown = value / cellNum(index, int(ParamColumn::resolution))
                                     * cellNum(index, int(ParamColumn::DisplayFactor));
                row(index).setText(FormatPicture(shown, cell(index, ParamColumn::dataFormat).toText()));
                if (mode == 9)
                    dblTotaliserSetPoint = shown;
            }
            row(index).setBackColor(kRowOk);
        } else {
            row(index).setBackColor(kRowFailed);
        }
    } else if (m == 8) {
        ParameterRead(index, index, kMenu, screen_, oldMap());
    } else if (switchModel() && index == 2) {
        if (ReadRegisterBit(shell().glDeviceID, newAddress(2), 4, rowLabel(2))) {
            row(2).setBackColor(kRowOk);
            row(2).setListIndex(GetBitRead());
            row(3).setEnabled(GetBitRead() == 1);
            row(4).setEnabled(GetBitRead() == 1);
        } else {
            row(2).setBackColor(kRowFailed);
        }
    } else if (m == 4 && index == 5) {
        readPumpNumber(5);
    } else {
        ParameterRead(index, index, kMenu, screen_, oldMap());
        if (switchModel() && (index == 7 || index == 8))
            ShowSwitchPointPercent(7, 8, true);
        else if (switchModel() && (index == 3 || index == 4))
            ShowSwitchPointPercent(3, 4, false);
        else if (m == 5 && index == 5)
            row(4).setEnabled(row(5).ListIndex() != 1);
        else if (m == 4 && index == 2) {
            showPumpRows();
            setRlySPPty(row(2).ListIndex(), 2);
        } else if (m == 19 && index == 18) {
            ShowAnalog2FromReply();
        }
    }
    if (common && index == 1 && row(1).BackColor() == kRowOk && m != 5)
        row(0).setEnabled(row(1).ListIndex() != 1);
    row(index).setTag(kTagFalse);
}

bool OutputAdjust::cboParameter_Validate(int index)
{
    if (index < 0 || index >= kOutputAdjustRows || busy())
        return false;
    if (row(index).Text() == kNotApplicable)
        return false;
    const int32_t m = model();
    if (index == 5 && (m == 20 || m == 22 || m == 23 || m == 24 || m == 25))
        return false;
    ScreenInUse use(screen_);
    const double old12 = cellNum(12, int(ParamColumn::ConfirmedValue));
    EnableCommandButtons(false);
    const BusyPointer busy;
    bool cancel = false;
    if (row(index).Tag() == kTagTrue) {
        WriteOutputAdjustRow(index, cancel);
        if (switchModel() && index == 11) {
            // The whole screen follows the new span.
            EnableCommandButtons(true);
            cmdFunction_Click(0);
            EnableCommandButtons(false);
        } else if (switchModel() && index == 12) {
            const int li = row(12).ListIndex();
            if (li <= 0 || old12 <= 0) {
                const int32_t value = li != 0 ? 1 : 0;
                if (WriteRegisterRetry(shell().glDeviceID, remote() ? 471 : 71, value, 3, GetRetryWait())) {
                    ShowStatus(0, QStringLiteral("Changing of Probe Type was successful."));
                    if (shell().gFormOpen[kFactoryWindow] != 0)
                        if (auto* factory =
                                dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::Factory)))
                            if (ParamComboBox* r15 = factory->cboParameter(15))
                                r15->setListIndex(value);
                } else {
                    ShowStatus(0, QStringLiteral("Changing of Probe Type failed."));
                }
            }
        }
    }
    row(index).setTag(kTagFalse);
    EnableCommandButtons(true);
    return cancel;
}

// ---- The row writer

void OutputAdjust::pauseNote(int r)
{
    ShowPausedNoteAfterChange(shell().glDeviceID, newAddress(r), rowLabel(r), deviceText());
}

// The value the row held before the refused entry.
void OutputAdjust::restoreShown(int r)
{
    const double v = cellNum(r, int(ParamColumn::WorkingValue)) / cellNum(r, int(ParamColumn::resolution))
                     * cellNum(r, int(ParamColumn::DisplayFactor));
    row(r).setText(FormatGeneral(v));
}

void OutputAdjust::WriteOutputAdjustRow(int r, bool& cancel)
{
    const int32_t m = model();
    const int32_t dev = shell().glDeviceID;

    // 1. A relay's second set point may not lie below its first.
    if (m != 5 && !switchModel()) {
        const bool checked = (r == 8 || r == 10 || r == 12 || ((r == 14 || r == 16) && m != 1))
                             && relaySetPointRow(r - 1) && relaySetPointRow(r);
        if (checked && setPointsOutOfOrder(r - 1, r)) {
            ShowStatus(0, QStringLiteral("Relay Set Point 2 must be >= Set Point 1."));
            cancel = true;
        }
    }

    // 2. Rows with a write of their own.
    if (m == 8 && r >= 7 && r <= 16) {
        const int mode = row(GetRelayModeRow(r)).ListIndex();
        if (!cancel && mode >= 6) {
            const int result = WriteRelaySetPoint(r, mode, row(r).Text());
            if (result == 1) {
                ShowStatus(0, QStringLiteral("Change of ") + rowLabel(r) + QStringLiteral(" was successful."));
                row(r).setBackColor(kRowOk);
                pauseNote(r);
                // The row shows the number the write took from it.
                const double written = NumericText(row(r).Text()).value_or(0.0);
                if (mode != 8)
                    row(r).setText(FormatPicture(written, cell(r, ParamColumn::dataFormat).toText()));
                // A later refused entry shows the value the unit now holds.
                if (mode == kRelayTotaliser)
                    dblTotaliserSetPoint = written;
                cascade(r);
                return;
            }
            if (result == 2)
                return;
            if (result == -1000) {
                row(r).setBackColor(kRowFailed);
                return;
            }
            cancel = true;
        }
        if (cancel) {
            if (mode == 8) {
                row(r).setText(GetRelayValueText());
            } else if (mode == 9) {
                row(r).setText(FormatPicture(dblTotaliserSetPoint, QStringLiteral("0.0000")));
            } else {
                const double v = cellNum(r, int(ParamColumn::WorkingValue))
                                 / cellNum(r, int(ParamColumn::resolution))
                                 * cellNum(r, int(ParamColumn::DisplayFactor));
                row(r).setText(FormatPicture(v, cell(r, ParamColumn::dataFormat).toText()));
            }
            return;
        }
    } else if (switchModel() && (r == 3 || r == 4)) {
        if (WriteSwitchPointPercent(r))
            pauseNote(r);
        return;
    } else if (switchModel() && r == 2) {
        const int li = row(2).ListIndex();
        if (!WriteRegisterBit(dev, newAddress(2), int16_t(li), 4, rowLabel(2), -1, 0)) {
            row(2).setBackColor(kRowFailed);
            return;
        }
        row(2).setBackColor(kRowOk);
        if (WriteRegisterRetry(dev, kRegRelayModes, li, 3, GetRetryWait()))
            pauseNote(2);
        else
            ShowStatus(0, QStringLiteral("Change relay mode failed."));
        row(3).setEnabled(li == 1);
        row(4).setEnabled(li == 1);
        return;
    } else if (m == 4 && r == 5) {
        const int n = row(5).ListIndex() + 1;
        if (n < 1 || n > 3) {
            ShowStatus(0, QStringLiteral("Pump number must between 1 and 3."));
        } else if (WriteRegisterRetry(dev, newAddress(5), n, 3, GetRetryWait())) {
            ShowStatus(0, QStringLiteral("Changing of Pump Number was successful."));
            row(5).setBackColor(kRowOk);
            setCell(5, ParamColumn::ConfirmedValue, ParamCell(n - 1));
            setCell(5, ParamColumn::WorkingValue, ParamCell(n - 1));
            pumpTakeOver(row(5).ListIndex());
            pauseNote(5);
        } else {
            ShowStatus(0, QStringLiteral("Changing of Pump Number failed."));
            row(5).setBackColor(kRowFailed);
            const int back = int(cellNum(5, int(ParamColumn::WorkingValue)));
            if (back >= 0 && back <= 2)
                row(5).setListIndex(back);
        }
        setPointsByOff();
        return;
    }

    // 3. The general write.
    if (cancel) {
        restoreShown(r);
        return;
    }
    if (!ParamWrFormat(r, kMenu, screen_))
        return;
    if (row(r).Text().isEmpty()) {
        row(r).setBackColor(kRowFailed);
        // The error report appended to what panel 1 shows.
        const QString current = StatusSink::instance().panelText(1);
        ShowStatus(0, current + QStringLiteral("Number - 13\r\nType mismatch"));
        return;
    }
    if (!ParameterWrite(r, r, kMenu, screen_, oldMap())) {
        row(r).setBackColor(kRowFailed);
        return;
    }
    row(r).setBackColor(kRowOk);
    afterWrite(r);
}

void OutputAdjust::afterWrite(int r)
{
    const int32_t m = model();
    if (m == 5) {
        if (r == 1) {
            const int li = row(1).ListIndex();
            shell().glTCPServerPortNo = li == 0 ? 25 : li == 1 ? 2000 : 1000;
        } else if (r == 5) {
            row(4).setEnabled(row(5).ListIndex() != 1);
        }
        return;
    }
    if (r == 0)
        RestartAmpAfterSpeedChange(0);
    if (r == 1 && row(1).ListIndex() == 1) {
        setPortSettings(QStringLiteral("1200,o,8,1"));
        shell().gbyCommType = 4;
        core().gbyResponseTime = 10;
        readTag = QStringLiteral("Reading");
        cboParameter_DblClick(0);
        row(0).setEnabled(false);
        readTag.clear();
    } else if (r == 1) {
        setPortSettings(row(0).Text() + QStringLiteral(",n,8,1"));
        shell().gbyCommType = 0;
        row(0).setEnabled(true);
        const int li = row(0).ListIndex();
        core().gbyResponseTime = li == 0 ? 3 : li == 1 ? 1 : 0;
    }
    if (r == 0 || r == 1)
        if (MainShell* main = MainShell::current())
            main->setMainTitle(!oldMap(), m);
    if (r == 2 && m == 4) {
        if (row(2).ListIndex() == 4) {
            showRow(5, true);
            readPumpNumber(5);
        } else {
            showRow(5, false);
            row(3).setEnabled(true);
            row(4).setEnabled(true);
            ParameterRead(3, 4, kMenu, screen_, oldMap());
        }
        setPointsByOff();
    } else if (r >= 2 && r <= 6 && !switchModel()) {
        const int li = row(r).ListIndex();
        setRlySPPty(li, r);
        if (li >= 1) {
            // The single-row read runs only while the buttons are enabled.
            if (ParamButton* b = screen_.cmdFunction(0))
                b->setEnabled(true);
            if (ParamButton* b = screen_.cmdFunction(1))
                b->setEnabled(true);
            cboParameter_DblClick(2 * r + 3);
            cboParameter_DblClick(2 * r + 4);
        }
    }
    if (!switchModel())
        cascade(r);
    if (rowLabel(r).trimmed().toLower() == QLatin1String("analog")) {
        const int li = row(r).ListIndex();
        if ((li == 0 || li == 1) && shell().gFormOpen[kDiagnosticsWindow] == kDiagnosticsWindow)
            setAnalogMode(li);
    }
}

// Whether the first set point's row holds a number above the second's. Both rows are read
// whole, whatever decimal mark they show; a row that holds no number is left to its own write,
// which refuses it.
bool OutputAdjust::setPointsOutOfOrder(int first, int second)
{
    const std::optional<double> low = NumericText(row(first).Text());
    const std::optional<double> high = NumericText(row(second).Text());
    return low && high && *low > *high;
}

// A first set point written above its relay's enabled second set point takes the second along.
void OutputAdjust::cascade(int r)
{
    const int32_t m = model();
    if (m == 5 || switchModel())
        return;
    const bool first = (r == 7 || r == 9 || r == 11 || ((r == 13 || r == 15) && m != 1)) && relaySetPointRow(r)
                       && relaySetPointRow(r + 1);
    if (!first || !row(r + 1).Enabled())
        return;
    if (setPointsOutOfOrder(r, r + 1)) {
        row(r + 1).setText(row(r).Text());
        bool cancel = false;
        WriteOutputAdjustRow(r + 1, cancel);
    }
}

void OutputAdjust::RestartAmpAfterSpeedChange(int r)
{
    if (ParamButton* b = screen_.cmdFunction(0))
        b->setEnabled(false);
    if (ParamButton* b = screen_.cmdFunction(1))
        b->setEnabled(false);
    ShowStatus(0, QStringLiteral("Restart Amp after changing Comm Speed, please wait..."));
    WaitMs(700);
    if (WriteRegisterRetry(shell().glDeviceID, kRegCommand, kRestartAmp, 3, lReplyWaitMs)) {
        const BusyPointer busy;
        WaitMs(5000);
        setPortSettings(row(r).Text() + QStringLiteral(",n,8,1"));
        const int li = row(r).ListIndex();
        core().gbyResponseTime = li == 0 ? 3 : li == 1 ? 1 : 0;
        ShowStatus(0, QStringLiteral("Restart Amp Successfully after changing Comm Speed"));
    } else {
        ShowStatus(0, QStringLiteral("Restart Amp Failed after changing Comm Speed"));
        row(r).setBackColor(kRowFailed);
    }
}

void OutputAdjust::setPortSettings(const QString& text)
{
    shell().gsCommSettings = text;
    if (MainShell* main = MainShell::current())
        main->MSComm1().setSettings(text);
}

// ---- The flow transmitter's relay set points (flowmeter/RelaySetPoints.h)

double OutputAdjust::ReadRelaySetPoint(int relayMode, int32_t reg, const QString& name, int paramRow)
{
    return vz::ReadRelaySetPoint(relayMode, reg, name, paramRow);
}

int OutputAdjust::WriteRelaySetPoint(int paramRow, int relayMode, const QString& text)
{
    QString typed = text;
    return vz::WriteRelaySetPoint(paramRow, relayMode, typed);
}

QString OutputAdjust::GetRelayValueText()
{
    return vz::GetRelayValueText();
}

void OutputAdjust::setAnalogMode(int mode)
{
    DiagnosticsWindow::instance().setAnalogMode(int16_t(mode));
}

}  // namespace vz
