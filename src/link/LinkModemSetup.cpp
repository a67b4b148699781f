/*
 * Shows, reads and writes the remote link modem's settings in a parameter window. Rows 0 to 2 have
 * their own code here, partly built on LinkModemNumbers; the rows from 3 on use the shared
 * ParameterRead and ParameterWrite. Typing only marks a row in cboParameter_Change, and
 * cboParameter_Validate writes it when the row is left. For its own rows the window compares an
 * entry with the working value in the parameter table to avoid a needless write, and copies that
 * value to the confirmed one after success. busy_ keeps one operation from starting inside
 * another.
 */
#include "link/LinkModemSetup.h"

#include "core/EntryFilters.h"
#include "core/Neighbours.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Frames.h"
#include "core/CoreState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "link/LinkModemNumbers.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace vz {

namespace {

constexpr int kApnChoiceRow = 0;
constexpr int kApnTextRow = 1;
constexpr int kModemNumberRow = 2;
constexpr int32_t kLinkModemSetupModemUnit = 1;

ParamTable& table()
{
    return params().gvParamTable;
}

ParamCell cell(int row, ParamColumn column)
{
    return table().at(LinkModemSetup::kMenu, row, column);
}

void setCell(int row, ParamColumn column, const ParamCell& value)
{
    table().set(LinkModemSetup::kMenu, row, column, value);
}

// The working value becomes the confirmed one.
void confirm(int row)
{
    setCell(row, ParamColumn::ConfirmedValue, cell(row, ParamColumn::WorkingValue));
}

int32_t apnChoiceRegister()
{
    return int32_t(cell(kApnChoiceRow, ParamColumn::AddressDecNew).toNumber());
}


}  // namespace

// The number is what the modem's choice register holds, not a position in the combo box. Number 0
// is special: only then is the text row shown and its APN read.
const std::array<ApnEntry, 16>& LoadApnList()
{
    static const std::array<ApnEntry, 16> list{{
        {0, QStringLiteral("User APN")},     {1, QStringLiteral("Aust Telstra")},
        {2, QStringLiteral("Brazil Oi")},    {3, QStringLiteral("Brazil Claro")},
        {4, QStringLiteral("Brazil Vivo")},  {5, QStringLiteral("Canada Bell")},
        {6, QStringLiteral("Canada Roger")}, {7, QStringLiteral("Chile Entel")},
        {8, QStringLiteral("Chile Telefo")}, {9, QStringLiteral("China CMNET")},
        {10, QStringLiteral("Finld Elis")},  {11, QStringLiteral("Finld Sonera")},
        {12, QStringLiteral("USA AT&T")},    {13, QStringLiteral("USA T-Mobile")},
        {14, QStringLiteral("Germany TMob")}, {15, QStringLiteral("Germany Voda")},
    }};
    return list;
}

std::vector<ApnEntry> LoadSortedApnList()
{
    // Labels are sorted without regard to case, then each is looked up again to get its number
    // back. "User APN" has number 0 but ends up last, at position 15. Labels must stay unique,
    // since two equal ones would both get the number of the first.
    const auto& list = LoadApnList();
    QStringList labels;
    for (const ApnEntry& e : list)
        labels.append(e.label);
    std::stable_sort(labels.begin(), labels.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    std::vector<ApnEntry> sorted;
    for (const QString& label : labels) {
        const auto match = std::find_if(list.begin(), list.end(), [&](const ApnEntry& e) {
            return e.label.trimmed() == label.trimmed();
        });
        // A label without a match would get -1, which cboParameter_Validate refuses to write.
        sorted.push_back({match != list.end() ? match->number : -1, label});
    }
    return sorted;
}

LinkModemSetup::LinkModemSetup(ParameterScreen& screen) : screen_(screen) {}

// A row the program does not know is read into and written by no rule of this window.
bool LinkModemSetup::notKnown(int row, RowAccess access)
{
    // Without a box on the screen the row is not refused, and the caller goes on.
    ParamComboBox* box = screen_.cboParameter(row);
    return box && RefuseRowNotKnown(kMenu, row, *box, false, access);
}

void LinkModemSetup::colour(int row, uint32_t c)
{
    if (ParamComboBox* box = screen_.cboParameter(row))
        box->setBackColor(c);
}

void LinkModemSetup::applyRowDefinition()
{
    // Address 0 makes Form_Load hide the text row. It stays hidden until showApnText brings it up
    // for choice 0, so this has to run before the loop that sets the visibility.
    setCell(kApnTextRow, ParamColumn::AddressDec, ParamCell(0));
}

void LinkModemSetup::Form_Load(bool savedSettingsLoad)
{
    applyRowDefinition();
    for (int r = 0; r < kRows; ++r) {
        ParamComboBox* box = screen_.cboParameter(r);
        ParamLabel* label = screen_.labParameter(r);
        if (!box || !label)
            continue;
        const bool shown = cell(r, ParamColumn::AddressDec).toNumber() > 0;
        label->setVisible(shown);
        box->setVisible(shown);
        if (shown) {
            label->setCaption(cell(r, ParamColumn::Label).toText() + cell(r, ParamColumn::LabelSuffix).toText());
            box->setShowDropButtonWhen(cell(r, ParamColumn::Type).toNumber() == 1 ? kDropButtonFocus : kDropButtonNever);
        }
        box->setTag(kTagFalse);
    }
    // The loop gives captions only to visible rows. The text row is hidden at this point and gets
    // its caption here, ready for showApnText.
    if (ParamLabel* label = screen_.labParameter(kApnTextRow))
        label->setCaption(cell(kApnTextRow, ParamColumn::Label).toText()
                          + cell(kApnTextRow, ParamColumn::LabelSuffix).toText());
    // Loading saved settings ends here: the lists are not filled and sorted_ is not loaded by this
    // call.
    if (savedSettingsLoad) {
        if (ParamButton* read = screen_.cmdFunction(0))
            read->setEnabled(true);
        SendKeysSafe(QStringLiteral("{TAB}"), true);
        return;
    }
    // The box is emptied first, so loading the window again does not double the entries.
    const auto fill = [this](int row, const QStringList& entries) {
        if (ParamComboBox* box = screen_.cboParameter(row)) {
            box->Clear();
            for (const QString& e : entries)
                box->AddItem(e);
        }
    };
    fill(3, {QStringLiteral("PC Comms"), QStringLiteral("CSD Modem"), QStringLiteral("GPRS Modem")});
    fill(4, {QStringLiteral("900/1800 MHz"), QStringLiteral("850/1900 MHz"), QStringLiteral("Auto Band")});
    fill(5, {QStringLiteral("2100 MHz"), QStringLiteral("1900 MHz"), QStringLiteral("850 MHz"), QStringLiteral("All Bands")});
    if (ParamComboBox* box = screen_.cboParameter(6))
        box->setEnabled(false);
    // The box must list the labels in exactly the order of sorted_, because apnNumberAt and
    // readApnChoice use a list position as an index into it.
    sorted_ = LoadSortedApnList();
    QStringList labels;
    for (const ApnEntry& e : sorted_)
        labels.append(e.label);
    fill(kApnChoiceRow, labels);
    if (ParamComboBox* box = screen_.cboParameter(kApnChoiceRow))
        box->setTag(kTagFalse);
    if (ParamButton* read = screen_.cmdFunction(0))
        read->setEnabled(true);
    SendKeysSafe(QStringLiteral("{TAB}"), true);
}

int LinkModemSetup::apnNumberAt(int listIndex) const
{
    // No selection, or an index beyond the list, gives -1, the same answer as for a label without
    // a number.
    if (listIndex < 0 || listIndex >= int(sorted_.size()))
        return -1;
    return sorted_[size_t(listIndex)].number;
}

void LinkModemSetup::showApnText(bool show)
{
    if (ParamLabel* label = screen_.labParameter(kApnTextRow))
        label->setVisible(show);
    if (ParamComboBox* box = screen_.cboParameter(kApnTextRow))
        box->setVisible(show);
}

void LinkModemSetup::readApnChoice()
{
    // Cleared before anything can fail, so that cmdFunction_Click does not read the APN text on
    // the strength of an earlier 0.
    apnNumber_ = -1;
    if (notKnown(kApnChoiceRow, RowAccess::Read))
        return;
    if (!ReadRegistersRetry(kLinkModemSetupModemUnit, apnChoiceRegister(), 1, 3, GetRetryWait())) {
        colour(kApnChoiceRow, kRowFailed);
        SetStatusPanel(QStringLiteral("Reading of APN list failed."));
        return;
    }
    const auto& rx = core().gbyRxBuf;
    // The one register read lies in bytes 3 and 4, so a reply under 5 bytes gives -1. No list
    // entry has that number, and the row ends up marked as failed.
    const int number = rx.size() >= 5 ? MakeWord(uint8_t(rx[3]), uint8_t(rx[4])) : -1;
    apnNumber_ = number;
    setCell(kApnChoiceRow, ParamColumn::WorkingValue, ParamCell(number));
    confirm(kApnChoiceRow);
    bool matched = false;
    // The number has to be searched for because the box is sorted by label: number 0 selects
    // position 15, not position 0.
    for (int pos = 0; pos < int(sorted_.size()); ++pos) {
        if (sorted_[size_t(pos)].number == number) {
            if (ParamComboBox* box = screen_.cboParameter(kApnChoiceRow))
                box->setListIndex(pos);
            colour(kApnChoiceRow, kRowOk);
            SetStatusPanel(QStringLiteral("Reading of APN list was successful."));
            matched = true;
            break;
        }
    }
    if (!matched) {
        SetStatusPanel(QStringLiteral("APN index got is %1 which is out of range.").arg(number));
        colour(kApnChoiceRow, kRowFailed);
    }
    showApnText(number == 0);
}

void LinkModemSetup::readApnText()
{
    if (notKnown(kApnTextRow, RowAccess::Read))
        return;
    const QString apn = ReadAPN();
    // The text is kept in the cells of the choice row, not in its own row, and
    // cboParameter_Validate compares a typed APN with that same cell. Code that needs the choice
    // number should therefore use apnNumber_.
    setCell(kApnChoiceRow, ParamColumn::WorkingValue, ParamCell(apn));
    // Empty text alone does not tell a failure, so the flag of the read decides. Only a complete
    // read reaches the box and the confirmed value.
    if (GetLinkReadOk()) {
        colour(kApnTextRow, kRowOk);
        if (ParamComboBox* box = screen_.cboParameter(kApnTextRow))
            box->setText(apn);
        confirm(kApnChoiceRow);
    } else {
        colour(kApnTextRow, kRowFailed);
    }
}

void LinkModemSetup::readModemNumber()
{
    if (notKnown(kModemNumberRow, RowAccess::Read))
        return;
    const QString number = ReadModemNumber();
    // A failed read stores "" as the working value. Since an empty entry is refused, the next
    // number typed differs from it and is written.
    setCell(kModemNumberRow, ParamColumn::WorkingValue, ParamCell(number));
    if (GetLinkReadOk()) {
        colour(kModemNumberRow, kRowOk);
        if (ParamComboBox* box = screen_.cboParameter(kModemNumberRow))
            box->setText(number);
        confirm(kModemNumberRow);
    } else {
        colour(kModemNumberRow, kRowFailed);
    }
}

void LinkModemSetup::cmdFunction_Click(int index)
{
    if (index != 0 || busy_)
        return;
    // Set back on every way out. While it is set, a further click, double click or leaving of a
    // row returns at once instead of mixing its requests with the running ones.
    QScopedValueRollback<bool> running(busy_, true);
    ScreenInUse use(screen_);
    // An operation the user started: the hourglass for the whole of it.
    const BusyPointer busy;
    ParamButton* read = screen_.cmdFunction(0);
    if (read)
        read->setEnabled(false);
    // Marks of entries not yet written are dropped, because the values read from the unit are
    // about to take their place.
    for (int r = 0; r < kRows; ++r) {
        if (ParamComboBox* box = screen_.cboParameter(r))
            box->setTag(QString());
    }
    readModemNumber();
    ParameterRead(3, 7, kMenu, screen_, false);
    SetStatusPanel(QStringLiteral("Reading of APN..."));
    readApnChoice();
    // Depends on readApnChoice having just set apnNumber_. After a failed read it is -1, and the
    // text is left alone.
    if (apnNumber_ == 0)
        readApnText();
    if (read)
        read->setEnabled(true);
}

void LinkModemSetup::cboParameter_DblClick(int row)
{
    if (busy_)
        return;
    QScopedValueRollback<bool> running(busy_, true);
    ScreenInUse use(screen_);
    switch (row) {
    case kApnChoiceRow:
        SetStatusPanel(QStringLiteral("Reading APN List..."));
        // Here a choice of 0 only makes the text row visible; its text is read by a double click
        // on that row.
        readApnChoice();
        break;
    case kApnTextRow: readApnText(); break;
    case kModemNumberRow: readModemNumber(); break;
    default:
        // Rows 0 to 2 are handled above; a row outside the window is ignored.
        if (row >= 3 && row < kRows)
            ParameterRead(row, row, kMenu, screen_, false);
        break;
    }
}

void LinkModemSetup::cboParameter_Validate(int row)
{
    ParamComboBox* box = screen_.cboParameter(row);
    // A row left while another read or write of this window waits keeps its mark and is dealt
    // with when it is left again.
    if (!box || busy_)
        return;
    // A row that was not changed is left without any request to the unit.
    if (box->Tag() != kTagChanged && box->Tag() != kTagTrue)
        return;
    // The mark goes before the write, so a refused or failed entry is not sent again each time the
    // row is left, only after another change.
    box->setTag(QString());
    QScopedValueRollback<bool> running(busy_, true);
    ScreenInUse use(screen_);
    if (notKnown(row, RowAccess::Write))
        return;
    if (box->Text().trimmed().isEmpty()) {
        box->setBackColor(kRowFailed);
        return;
    }
    // A "," of the entry goes to the unit as "." (an APN holds no ","), blanks around it aside.
    const QString text = QString(box->Text()).replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
    if (row == kModemNumberRow && !NumericText(text)) {
        SetStatusPanel(QStringLiteral("Invalid ") + cell(row, ParamColumn::Label).toText());
        return;
    }
    if (row == kApnChoiceRow) {
        // The selected position counts here, not the text: position 15 of the sorted list gives
        // number 0.
        const int number = apnNumberAt(box->ListIndex());
        if (number < 0) {
            box->setBackColor(kRowFailed);
            return;
        }
        if (cell(kApnChoiceRow, ParamColumn::WorkingValue) == ParamCell(number))
            return;
        if (!WriteRegisterRetry(kLinkModemSetupModemUnit, apnChoiceRegister(), number, 3, GetRetryWait())) {
            SetStatusPanel(QStringLiteral("Changing of APN failed."));
            box->setBackColor(kRowFailed);
            return;
        }
        SetStatusPanel(QStringLiteral("Changing of APN was successful."));
        box->setBackColor(kRowOk);
        // Stored only after the write succeeded. After a failure the old working value stays, so
        // choosing the same number again still counts as a change.
        setCell(kApnChoiceRow, ParamColumn::WorkingValue, ParamCell(number));
        confirm(kApnChoiceRow);
        apnNumber_ = number;
        if (number != 0) {
            showApnText(false);
        } else {
            showApnText(true);
            // Choice 0 uses the modem's own text, so that text is fetched at once. readApnText is
            // called directly because cboParameter_DblClick would return while busy_ is set.
            readApnText();
        }
        return;
    }
    if (row == kApnTextRow) {
        if (cell(kApnChoiceRow, ParamColumn::WorkingValue).toText() == text)
            return;
        // ChangeAPN expects the quotes, and its length limit counts them: abc goes out as 5
        // characters. The table keeps the text without quotes, the way ReadAPN returns it, so that
        // later comparisons match.
        if (ChangeAPN(QLatin1Char('"') + text + QLatin1Char('"'))) {
            // The row shows what the unit now holds, not the entry as typed.
            box->setText(text);
            box->setBackColor(kRowOk);
            setCell(kApnChoiceRow, ParamColumn::WorkingValue, ParamCell(text));
            confirm(kApnChoiceRow);
        } else {
            box->setBackColor(kRowFailed);
        }
        return;
    }
    if (row == kModemNumberRow) {
        if (cell(kModemNumberRow, ParamColumn::WorkingValue).toText() == text)
            return;
        if (ChangeModemNumber(text)) {
            box->setBackColor(kRowOk);
            setCell(kModemNumberRow, ParamColumn::WorkingValue, ParamCell(text));
            confirm(kModemNumberRow);
        } else {
            box->setBackColor(kRowFailed);
        }
        return;
    }
    // The remaining rows are written only when ParamWrFormat accepts the entry.
    if (ParamWrFormat(row, kMenu, screen_))
        ParameterWrite(row, row, kMenu, screen_, false);
}

int16_t LinkModemSetup::cboParameter_KeyPress(int row, int16_t keyAscii)
{
    // Enter is turned into a Tab, so the row is left and its entry handled as with any other
    // change of row. Returning 0 drops the Enter itself.
    if (keyAscii == kKeyEnter) {
        SendKeysSafe(QStringLiteral("{TAB}"), false);
        return 0;
    }
    if (row == kModemNumberRow) {
        // Backspace (8), "." (46) and the digits pass; any other key is dropped by returning 0.
        const bool passes = keyAscii == 8 || keyAscii == 46 || (keyAscii >= '0' && keyAscii <= '9');
        return passes ? keyAscii : int16_t(0);
    }
    // An APN may hold letters and signs, so nothing is filtered while typing; ChangeAPN checks the
    // whole text before it is written.
    if (row == kApnTextRow)
        return keyAscii;
    // The other typed rows (the link time-out) hold numbers.
    NumberKeyPress(keyAscii);
    return keyAscii;
}

void LinkModemSetup::cboParameter_Change(int row)
{
    // Only marks the row. Nothing is sent until cboParameter_Validate finds the mark.
    if (ParamComboBox* box = screen_.cboParameter(row))
        box->setTag(kTagChanged);
}

}  // namespace vz
