/*
 * Runs one click on the register test panel from the entry boxes to the result text. A click
 * checks the entries, connects first when there is no connection, and then either reads the
 * registers block by block, writes one register or hands over to a test logger. Reads and writes
 * leave their reply frame in the shared receive buffer of core(), and the text functions turn that
 * frame into rows of six entries. Output is built up by reading the output box and setting it
 * again with more text, so the box itself holds the running result.
 */
#include "service/RegisterTestPanel.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "platform/system/Waiter.h"
#include "service/DeviceTestLoggers.h"
#include "shell/LaterServices.h"

#include <limits>
#include <optional>

namespace vz::service {

namespace {

const QString kRegisterTestPanelCrLf = QStringLiteral("\r\n");
const QString kTab = QStringLiteral("\t");
const QString kBlanks = QStringLiteral("    ");

// A position past the end of a short reply gives 0, so the text functions can ask for every
// expected byte without checking the frame's length.
uint8_t byteAt(const QByteArray& frame, int i)
{
    return i >= 0 && i < frame.size() ? uint8_t(frame.at(i)) : 0;
}

// The old Trim: blanks only, tabs and line ends stay.
QString panelTrimBlanks(const QString& text)
{
    // Both ends stop at each other, so a text of blanks only gives an empty text.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// An address, a count or a register value is a whole number: nothing when the entry is not
// one ("abc", "4abc", "1,5") or does not fit 32 bits.
std::optional<int64_t> wholeNumber(const QString& text)
{
    const std::optional<double> v = NumericText(text, NumberRule::Whole);
    // The range is checked while the value is still a double, so the conversion below always fits.
    if (!v || *v < double(std::numeric_limits<int32_t>::min()) || *v > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int64_t(*v);
}

// The value of the data box, or nothing (said on panel 1) when the register cannot take it:
// never sent, never cut to its leading digits or rounded.
std::optional<int64_t> dataValue(const RegisterTestView& view)
{
    // Two checks give two messages: "abc" fails here, while 70000 is a whole number and is refused
    // by the range check below.
    if (!NumericText(view.dataText(), NumberRule::Whole)) {
        ShowStatus(0, QStringLiteral("Please enter data as a whole number from 0 to 65535."));
        return std::nullopt;
    }
    const std::optional<int64_t> value = wholeNumber(view.dataText());
    if (!value || *value < 0 || *value > 65535) {
        ShowStatus(0, QStringLiteral("Please enter data between 0 and 65535."));
        return std::nullopt;
    }
    return value;
}

// A failed block is reported and the next one is still read. The data box ends up with the first
// register of the last block that succeeded, and stays empty when none did.
void readBlocks(RegisterTestView& view, int32_t address, int count, bool bytes)
{
    view.setDataText(QString());
    QString raw;
    int block = 0;
    for (const TestReadBlock& b : PlanTestReadBlocks(address, count)) {
        const QString at = QString::number(b.address);
        if (ReadRegisters(shell().glDeviceID, b.address, b.count)) {
            const QByteArray reply = core().gbyRxBuf;
            // Bytes 0 to 2 are unit, function and byte count, so the first register's value is in
            // bytes 3 and 4.
            view.setDataText(QString::number(MakeWord(byteAt(reply, 3), byteAt(reply, 4))));
            ShowStatus(0, QStringLiteral("Read from register ") + at + QStringLiteral(" was successful."));
            QString out = view.outputText();
            if (block == 0)
                out += TestReadHeader();
            out += bytes ? TestReadBytesText(block, reply, b.count) : TestReadWordsText(b.address, reply, b.count);
            view.setOutputText(out);
            raw += RawReplyText(reply);
        } else {
            ShowStatus(0, QStringLiteral("Read from register ") + at + QStringLiteral(" failed."));
        }
        WaitMs(50);
        // Failed blocks count too, so the byte labels of later blocks keep their place.
        ++block;
    }
    view.setOutputText(view.outputText() + kRegisterTestPanelCrLf + QStringLiteral("Return package: ") + kRegisterTestPanelCrLf + raw);
}

void writeOne(RegisterTestView& view, int32_t address)
{
    if (view.dataText().trimmed().isEmpty()) {
        ShowStatus(0, QStringLiteral("Please enter data."));
        return;
    }
    const std::optional<int64_t> value = dataValue(view);
    if (!value)
        return;
    // dataValue has limited the value to 0 to 65535, so the narrowing loses nothing.
    if (WriteRegister(shell().glDeviceID, address, int32_t(*value))) {
        ShowStatus(0, QStringLiteral("Write to register ") + view.addrText() + QStringLiteral(" was successful."));
        view.setOutputText(view.outputText() + kRegisterTestPanelCrLf + QStringLiteral("Return package: ") + kRegisterTestPanelCrLf
                           + RawReplyText(core().gbyRxBuf));
    } else {
        ShowStatus(0, QStringLiteral("Write to register ") + view.addrText() + QStringLiteral(" failed."));
    }
}

// The panel as the loggers see it: its output box and its "Stop Logging" check box.
class PanelLoggerView final : public TestLoggerView {
public:
    // Keeps only a reference to the panel, which must outlive it. startLogger makes it as a local,
    // so it is gone once that function returns.
    explicit PanelLoggerView(RegisterTestView& panel)
        : panel_(panel)
    {
    }
    QString outputText() const override { return panel_.outputText(); }
    void setOutputText(const QString& text) override { panel_.setOutputText(text); }
    bool stopLogChecked() const override { return panel_.stopLogChecked(); }
    void setStopLogChecked(bool checked) override { panel_.setStopLogChecked(checked); }

private:
    RegisterTestView& panel_;
};

// Any index other than kTestVezLog starts the ADC test; RegisterTestClick passes only the two
// logger indexes.
void startLogger(RegisterTestView& view, int32_t address, int index)
{
    if (view.dataText().trimmed().isEmpty()) {
        ShowStatus(0, QStringLiteral("Please enter data."));
        view.setOutputText(QStringLiteral("Please enter data."));
        return;
    }
    const std::optional<int64_t> value = dataValue(view);
    if (!value)
        return;
    PanelLoggerView logger(view);
    if (index == kTestVezLog)
        LogVezData(logger, address, int32_t(*value));
    else
        LogAdcTest(logger, address, int32_t(*value));
}

}  // namespace

RegisterTestView::~RegisterTestView() = default;

// 300 registers from 1000 give three blocks: 126 at 1000, 126 at 1126 and 48 at 1252.
std::vector<TestReadBlock> PlanTestReadBlocks(int32_t address, int count)
{
    int n = count < 1 ? 1 : count;
    std::vector<TestReadBlock> blocks;
    while (n > 0) {
        const int size = n <= kTestBlockRegisters ? n : kTestBlockRegisters;
        blocks.push_back({address, int16_t(size)});
        n -= size;
        address += kTestBlockRegisters;
    }
    return blocks;
}

QString RawReplyText(const QByteArray& frame)
{
    QString text;
    // Without the cast a byte above 127 could show as a negative number where char is signed; 0xFF
    // must show as 255.
    for (char c : frame)
        text += kBlanks + QString::number(uint8_t(c));
    return text;
}

QString TestReadHeader()
{
    // Six column pairs, matching the six entries after which both text functions break the line.
    return (QStringLiteral("Addr") + kTab + QStringLiteral("Data") + kTab + kBlanks).repeated(6);
}

QString TestReadWordsText(int32_t address, const QByteArray& reply, int count)
{
    QString text;
    for (int k = 0; k < count; ++k) {
        text += QString::number(int64_t(address) + k) + QStringLiteral(":") + kTab
            + QString::number(MakeWord(byteAt(reply, 2 * k + 3), byteAt(reply, 2 * k + 4)));
        // The sixth entry is tested first, so a block of exactly 6 gets one line break, not two.
        // With 7 registers the seventh ends its own short row. A full block of 126 fills 21 rows.
        if ((k + 1) % 6 == 0)
            text += kRegisterTestPanelCrLf;
        else if (k == count - 1)
            text = panelTrimBlanks(text) + kRegisterTestPanelCrLf;
        else
            text += kTab + kBlanks;
    }
    return text;
}

QString TestReadBytesText(int block, const QByteArray& reply, int count)
{
    QString text;
    // Each register is two bytes, and a full block's 252 bytes fill 42 rows. A last row of fewer
    // than six gets no line break: 4 registers give one row of six and two entries after it.
    for (int j = 0; j < 2 * count; ++j) {
        // The byte's place in the reply frame, counting on over earlier blocks.
        const int64_t label = 252 * int64_t(block) + j + 3;
        text += QString::number(label) + QStringLiteral(": ") + kTab + QString::number(byteAt(reply, j + 3)) + kTab + kBlanks;
        if ((j + 1) % 6 == 0)
            text = panelTrimBlanks(text) + kRegisterTestPanelCrLf;
    }
    return text;
}

void RegisterTestClick(RegisterTestView& view, int index)
{
    if (view.addrText().trimmed().isEmpty()) {
        ShowStatus(0, QStringLiteral("Please enter address."));
        return;
    }
    // Disabled before connecting, so no other panel button can be clicked while this operation
    // runs. The empty address check above returns earlier and leaves the buttons as they were.
    view.setButtonsEnabled(false);
    if (!shell().connected)
        ConnectionCommands::instance().mnuConnect_Click(false, true);
    ShowStatus(0, QString());
    view.setOutputText(QString());

    // A count left empty or not a whole number reads one register, as one below 1 does.
    const int64_t count = wholeNumber(view.countText()).value_or(1);
    const std::optional<int64_t> address = wholeNumber(view.addrText());
    // The largest count, 32767, takes 261 blocks, whose pauses of 50 ms alone add up to about 13
    // seconds.
    if (count > 32767) {
        ShowStatus(0, QStringLiteral("Please enter a number of registers between 1 and 32767."));
    } else if (!address || *address < 0 || *address > 65535) {
        ShowStatus(0, QStringLiteral("Please enter an address between 0 and 65535."));
    } else {
        switch (index) {
        case kTestRead:
        case kTestReadByte:
            readBlocks(view, int32_t(*address), int(count), index == kTestReadByte);
            break;
        case kTestWrite:
            writeOne(view, int32_t(*address));
            break;
        case kTestVezLog:
        case kTestAdcTest:
            startLogger(view, int32_t(*address), index);
            break;
        default:
            break;
        }
    }
    // Refused entries and failed operations also come through here, so the buttons are enabled
    // again after each of them.
    view.setButtonsEnabled(true);
}

}  // namespace vz::service
