// The link-modem set-up window end to end: the real window (offscreen), the real serial
// transport on a pty and the simulator's link modem (functions 0xA3/0xA6), on the virtual
// clock. Read All, the modem number and APN codecs on the modem's registers, writes on leaving
// a row, and the failures with their status texts.

#include "ParameterLineFixture.h"
#include "WindowInput.h"
#include "link/LinkModemNumbers.h"
#include "screens/link/frmQuickSVellLink.h"
#include "linkmodem.h"
#include "registerimage.h"
#include "core/ShellState.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <memory>

using namespace vz;

namespace {

constexpr quint8 kModemRead = 0xA3;
constexpr quint8 kModemWrite = 0xA6;

// Menu 0 of the link modem's memory map (map 16).
void defineModemRows()
{
    using test::RowDef;
    test::defineRow(0, 0, RowDef{QStringLiteral("APN"), 80, 80, 0, 1, 0, 15, QStringLiteral("0"), 1});
    test::defineRow(0, 1, RowDef{QStringLiteral("User APN"), 84, 84, 0, 1, 2, 36});
    test::defineRow(0, 2, RowDef{QStringLiteral("Modem No"), 13, 13});
    test::defineRow(0, 3, RowDef{QStringLiteral("Comms Mode"), 20, 20, 0, 1, 0, 2, QStringLiteral("0"), 1});
    test::defineRow(0, 4, RowDef{QStringLiteral("GSM Band"), 21, 21, 0, 1, 0, 2, QStringLiteral("0"), 1});
    test::defineRow(0, 5, RowDef{QStringLiteral("3G Band"), 22, 22, 0, 1, 0, 3, QStringLiteral("0"), 1});
    test::defineRow(0, 6, RowDef{QStringLiteral("Signal"), 23, 23, 0, 1, 0, 31});
    test::defineRow(0, 7, RowDef{QStringLiteral("Link Timeout(s)"), 26, 26, 0, 1, 10, 3600});
}

sim::RegisterImage modemImage()
{
    QString error;
    auto image = sim::RegisterImage::loadModel(sim::RegisterImage::defaultImageDir(), 5, &error);
    EXPECT_TRUE(image.has_value()) << error.toStdString();
    return image.value_or(sim::RegisterImage{});
}

class LinkModemSetupE2E : public test::ParameterLineFixture {
protected:
    LinkModemSetupE2E()
    {
        LinkModemState::reset();
        defineModemRows();
        openUnit();
        modem = &line.unit->addBehaviour<sim::LinkModemBehaviour>(modemImage());
        shell().giProtocolID = 1;  // the link modem itself is selected
        shell().identity.ModelCode = 5;
    }
    ~LinkModemSetupE2E() override
    {
        window.reset();
        LinkModemState::reset();
    }

    void open()
    {
        window = std::make_unique<frmQuickSVellLink>();
        window->show();
        QApplication::setActiveWindow(window.get());
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        line.sim.log().clear();
    }

    // The modem's own requests (register, count or value) of one function code.
    QList<QPair<int, int>> modemRequests(quint8 function) const
    {
        QList<QPair<int, int>> out;
        for (const sim::LogEntry& entry : line.sim.log().requests()) {
            if (entry.unit >= 0 && entry.frame.size() >= 6 && quint8(entry.frame[1]) == function)
                out.append({quint8(entry.frame[2]) * 256 + quint8(entry.frame[3]),
                            quint8(entry.frame[4]) * 256 + quint8(entry.frame[5])});
        }
        return out;
    }
    QList<int> modemReadRegisters() const
    {
        QList<int> regs;
        for (const auto& r : modemRequests(kModemRead))
            regs.append(r.first);
        return regs;
    }

    // The user changes a row and leaves it.
    void typeAndLeave(int row, const QString& text)
    {
        window->cboParameter(row)->setText(text);
        window->cboParameter(row)->setTag(kTagChanged);
        window->cboParameter_Validate(row);
    }
    void chooseAndLeave(int row, int listIndex)
    {
        window->cboParameter(row)->setListIndex(listIndex);
        window->cboParameter(row)->setTag(kTagChanged);
        window->cboParameter_Validate(row);
    }
    int listIndexOfApn(int number) const
    {
        const auto& sorted = window->logic().sortedList();
        for (int i = 0; i < int(sorted.size()); ++i)
            if (sorted[size_t(i)].number == number)
                return i;
        return -1;
    }

    QString text(int row) { return window->cboParameter(row)->Text(); }
    uint32_t colour(int row) { return window->cboParameter(row)->BackColor(); }
    QString panel() const { return status.panelText(kPanelStatus); }
    ParamCell working(int row) const { return params().gvParamTable.at(0, row, ParamColumn::WorkingValue); }

    sim::LinkModemBehaviour* modem = nullptr;
    test::ScopedPrompts prompts;
    std::unique_ptr<frmQuickSVellLink> window;
};

TEST(LinkModemApnList, SortedByLabelWithNumbersKept)
{
    const auto sorted = LoadSortedApnList();
    QList<int> numbers;
    for (const ApnEntry& e : sorted)
        numbers.append(e.number);
    EXPECT_EQ(numbers, (QList<int>{1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 12, 13, 0}));
    EXPECT_EQ(sorted.back().label, QStringLiteral("User APN"));
}

TEST_F(LinkModemSetupE2E, LoadShowsTheMapRowsWithListsAndNoWriteAll)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quick Start - Modem Setup"));
    EXPECT_EQ(window->cmdFunction(1), nullptr);
    EXPECT_EQ(shell().gFormOpen[0], 5);
    EXPECT_EQ(window->labParameter(2)->Caption(), QStringLiteral("Modem No:"));
    EXPECT_EQ(window->labParameter(1)->Caption(), QStringLiteral("User APN:"));
    EXPECT_FALSE(window->cboParameter(1)->Visible());
    EXPECT_EQ(params().gvParamTable.at(0, 1, ParamColumn::AddressDec).toNumber(), 0);
    for (int row : {8, 9})
        EXPECT_FALSE(window->cboParameter(row)->Visible()) << row;
    EXPECT_EQ(window->cboParameter(0)->ListCount(), 16);
    EXPECT_EQ(window->cboParameter(5)->ListCount(), 4);
    EXPECT_FALSE(window->cboParameter(6)->Enabled());
    EXPECT_TRUE(line.wire().isEmpty());
}

TEST_F(LinkModemSetupE2E, ReadAllReadsNumberRowsApnChoiceAndUserApn)
{
    open();
    window->cmdFunction_Click(0);
    EXPECT_EQ(text(2), QStringLiteral("0412345678"));
    EXPECT_EQ(colour(2), kRowOk);
    EXPECT_EQ(working(2).toText(), QStringLiteral("0412345678"));
    EXPECT_EQ(text(3), QStringLiteral("GPRS Modem"));
    EXPECT_EQ(text(4), QStringLiteral("Auto Band"));
    EXPECT_EQ(text(5), QStringLiteral("All Bands"));
    EXPECT_EQ(text(6), QStringLiteral("18"));
    EXPECT_EQ(text(7), QStringLiteral("300"));
    EXPECT_EQ(text(0), QStringLiteral("User APN"));
    EXPECT_EQ(colour(0), kRowOk);
    EXPECT_TRUE(window->cboParameter(1)->Visible());
    EXPECT_EQ(text(1), QStringLiteral("internet"));
    EXPECT_EQ(colour(1), kRowOk);
    EXPECT_EQ(working(0).toText(), QStringLiteral("internet"));
    EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Reading of APN list was successful.")));
    // Every request addresses the modem itself; the APN characters between the quotes only.
    EXPECT_TRUE(modemRequests(kModemWrite).isEmpty());
    EXPECT_EQ(line.readAddresses(), QList<int>{});
    const QList<int> regs = modemReadRegisters();
    EXPECT_EQ(regs.first(), 13);
    for (int r = 87; r <= 94; ++r)
        EXPECT_TRUE(regs.contains(r)) << r;
    EXPECT_FALSE(regs.contains(86));
    EXPECT_FALSE(regs.contains(95));
    EXPECT_FALSE(regs.contains(24)) << "rows 8 and 9 are not read";
}

TEST_F(LinkModemSetupE2E, AReadEndsWithItsResultNotWithItsPleaseWait)
{
    // Read All (its last step reads the stored APN text) by a click on its button, and a second
    // one; then the modem-number and APN rows read again by a double click on their boxes.
    open();
    const auto readAll = [this] {
        QTest::mouseClick(window->button(0), Qt::LeftButton);
        test::settleWindows();
    };
    const auto doubleClick = [this](int row) {
        QComboBox* box = window->valueBox(row);
        QWidget* target = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->rect().center());
        test::settleWindows();
    };
    readAll();
    EXPECT_EQ(panel(), QStringLiteral("Reading of APN was successful."));
    EXPECT_TRUE(status.history(kPanelStatus).contains(QStringLiteral("Reading of modem number was successful.")));
    status.clear();
    readAll();
    EXPECT_EQ(panel(), QStringLiteral("Reading of APN was successful."));
    doubleClick(2);
    EXPECT_EQ(panel(), QStringLiteral("Reading of modem number was successful."));
    doubleClick(1);
    EXPECT_EQ(panel(), QStringLiteral("Reading of APN was successful."));
    // An empty APN between the quotes: nothing to read, and panel 1 says so.
    modem->image().setValue(84, 2);
    doubleClick(1);
    EXPECT_EQ(panel(), QStringLiteral("The unit holds no APN."));
    EXPECT_EQ(colour(1), kRowFailed);
}

TEST_F(LinkModemSetupE2E, ApnChoiceOtherThanUserApnHidesTheTextRowAndOutOfRangeIsRed)
{
    struct Case { quint16 stored; QString shown; uint32_t colour; QString statusText; };
    const Case cases[] = {
        {12, QStringLiteral("USA AT&T"), kRowOk, QStringLiteral("Reading of APN list was successful.")},
        {16, QString(), kRowFailed, QStringLiteral("APN index got is 16 which is out of range.")},
    };
    open();
    for (const Case& c : cases) {
        modem->image().setValue(80, c.stored);
        line.sim.log().clear();
        window->cmdFunction_Click(0);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(text(0), c.shown);
        }
        EXPECT_EQ(colour(0), c.colour) << c.stored;
        EXPECT_TRUE(status.history(kPanelStatus).contains(c.statusText)) << c.stored;
        EXPECT_FALSE(window->cboParameter(1)->Visible());
        EXPECT_FALSE(modemReadRegisters().contains(84)) << "no APN text read";
    }
}

TEST_F(LinkModemSetupE2E, FailedReadsAreRedWithTheirTextsAndReadAllGoesOn)
{
    struct Case { quint16 reg; int row; QString text; };
    const Case cases[] = {
        {13, 2, QStringLiteral("Reading of modem number failed.")},
        {80, 0, QStringLiteral("Reading of APN list failed.")},
        {84, 1, QStringLiteral("Reading of number of registers for APN failed.")},
        {90, 1, QStringLiteral("Reading of APN failed.")},
    };
    for (const Case& c : cases) {
        window.reset();
        line.sim.faults().clear();
        line.sim.faults().add(sim::Fault::silence().at(c.reg).onFunction(kModemRead));
        open();
        window->cmdFunction_Click(0);
        EXPECT_EQ(colour(c.row), kRowFailed) << c.reg;
        EXPECT_TRUE(status.history(kPanelStatus).contains(c.text)) << c.reg;
        // The APN choice is still read after a failed modem number.
        EXPECT_TRUE(modemReadRegisters().contains(80)) << c.reg;
    }
}

TEST_F(LinkModemSetupE2E, ModemNumberIsWrittenTwoCharactersARegisterFirstInTheLowByte)
{
    open();
    window->cmdFunction_Click(0);
    line.sim.log().clear();
    typeAndLeave(2, QStringLiteral("12345"));
    EXPECT_EQ(modemRequests(kModemWrite),
              (QList<QPair<int, int>>{{13, 12849}, {14, 13363}, {15, 8245}, {16, 8224}, {17, 8224}, {18, 8224}}));
    EXPECT_EQ(colour(2), kRowOk);
    EXPECT_EQ(panel(), QStringLiteral("Changing of modem number was successful."));
    EXPECT_EQ(params().gvParamTable.at(0, 2, ParamColumn::ConfirmedValue).toText(), QStringLiteral("12345"));
    EXPECT_EQ(ReadModemNumber(), QStringLiteral("12345"));
}

// The free APN typed with real keys and left with Tab: a "," in it is written as "." (an APN
// holds no ","), whatever the locale's decimal mark; between quotes, padded with spaces, the
// blanks around it gone. The row then shows the text written, not the text typed.
TEST_F(LinkModemSetupE2E, UserApnIsWrittenQuotedAndPaddedWithACommaAsFullStop)
{
    struct RestoreLocale {
        QLocale saved = QLocale();
        ~RestoreLocale() { QLocale::setDefault(saved); }
    } restore;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        window.reset();
        modem->image() = modemImage();  // the stored APN "internet" again
        open();
        QTest::mouseClick(window->button(0), Qt::LeftButton);
        test::settleWindows();
        QComboBox* apn = window->valueBox(1);
        ASSERT_TRUE(apn->isVisible());
        test::clickInto(apn);
        ASSERT_EQ(QApplication::focusWidget(), apn);
        line.sim.log().clear();
        test::selectAllAsKeyboard();
        test::typeKeys(QStringLiteral(" a,c "));
        EXPECT_EQ(apn->currentText(), QStringLiteral(" a,c "));
        test::pressKey(Qt::Key_Tab);
        test::settleWindows();
        const auto writes = modemRequests(kModemWrite);
        ASSERT_EQ(writes.size(), 37);
        EXPECT_EQ(writes[0], qMakePair(84, 5));
        const QList<int> expected{34, 'a', '.', 'c', 34};
        for (int i = 0; i < 36; ++i)
            EXPECT_EQ(writes[i + 1], qMakePair(86 + i, i < 5 ? expected[i] : 32)) << i;
        EXPECT_EQ(colour(1), kRowOk);
        EXPECT_EQ(apn->currentText(), QStringLiteral("a.c"));  // the row shows what was written
        EXPECT_EQ(working(0).toText(), QStringLiteral("a.c"));
        EXPECT_EQ(ReadAPN(), QStringLiteral("a.c"));
    }
}

TEST_F(LinkModemSetupE2E, ChoosingAnApnWritesItsNumberAndUserApnReadsTheStoredText)
{
    open();
    window->cmdFunction_Click(0);
    line.sim.log().clear();
    chooseAndLeave(0, listIndexOfApn(12));
    EXPECT_EQ(modemRequests(kModemWrite), (QList<QPair<int, int>>{{80, 12}}));
    EXPECT_EQ(modem->image().value(80), 12);
    EXPECT_FALSE(window->cboParameter(1)->Visible());
    EXPECT_EQ(panel(), QStringLiteral("Changing of APN was successful."));

    line.sim.log().clear();
    chooseAndLeave(0, listIndexOfApn(0));
    EXPECT_EQ(modemRequests(kModemWrite), (QList<QPair<int, int>>{{80, 0}}));
    EXPECT_TRUE(window->cboParameter(1)->Visible());
    EXPECT_EQ(text(1), QStringLiteral("internet"));
    EXPECT_TRUE(modemReadRegisters().contains(84));
}

TEST_F(LinkModemSetupE2E, MemoryMapRowIsWrittenWithTheModemFunctionWhenLeft)
{
    open();
    window->cmdFunction_Click(0);
    line.sim.log().clear();
    chooseAndLeave(3, 1);
    EXPECT_EQ(modemRequests(kModemWrite), (QList<QPair<int, int>>{{20, 1}}));
    EXPECT_EQ(modem->image().value(20), 1);
}

TEST_F(LinkModemSetupE2E, RowsThatMustNotBeWrittenSendNothing)
{
    struct Case { int row; QString text; uint32_t colour; QString statusText; };
    open();
    window->cmdFunction_Click(0);
    const Case cases[] = {
        {2, QStringLiteral("0412345678"), kRowOk, {}},                          // unchanged
        {1, QStringLiteral("internet"), kRowOk, {}},                            // unchanged
        {2, QStringLiteral("   "), kRowFailed, {}},                              // empty
        {2, QStringLiteral("04a1"), kRowOk, QStringLiteral("Invalid Modem No")},  // pasted letters
        {2, QStringLiteral("inf"), kRowOk, QStringLiteral("Invalid Modem No")},   // no number either
        {1, QStringLiteral("a\"b"), kRowFailed, QStringLiteral("Invalid character in APN.")},
        {1, QString(35, QLatin1Char('x')), kRowFailed, QStringLiteral("APN must be <= 34 characters.")},
    };
    for (const Case& c : cases) {
        line.sim.log().clear();
        window->cboParameter(c.row)->setBackColor(kRowOk);
        typeAndLeave(c.row, c.text);
        EXPECT_TRUE(modemRequests(kModemWrite).isEmpty()) << c.text.toStdString();
        EXPECT_EQ(colour(c.row), c.colour) << c.text.toStdString();
        if (!c.statusText.isEmpty()) {
            EXPECT_EQ(panel(), c.statusText);
        }
    }
    // A row left without a change is not touched.
    line.sim.log().clear();
    window->cboParameter(2)->setText(QStringLiteral("999"));
    window->cboParameter(2)->setTag(QString());
    window->cboParameter_Validate(2);
    EXPECT_TRUE(line.wire().isEmpty());
}

// A row the program does not know (its definition hand-edited to a kind it has not) shows
// nothing of Read All and is written by none of the window's rules (the APN choice, the user's
// APN, the modem number, a map row): nothing is sent, the row shows no value and panel 1 says
// why. Each row is first read and written while it is known, so that the case is seen to reach
// its rule.
TEST_F(LinkModemSetupE2E, ARowTheProgramDoesNotKnowShowsNothingAndIsWrittenByNoRule)
{
    struct Case {
        const char* what;
        int row;
        std::function<void()> act;
        QList<int> knownRegisters;  // written while the row is known
    };
    const Case cases[] = {
        {"APN choice", 0, [&] { chooseAndLeave(0, listIndexOfApn(12)); }, {80}},
        // Shown once "User APN" is chosen, which reads it.
        {"user APN", 1,
         [&] {
             chooseAndLeave(0, listIndexOfApn(0));
             line.sim.log().clear();
             typeAndLeave(1, QStringLiteral("other.apn"));
         },
         {}},
        {"modem number", 2, [&] { typeAndLeave(2, QStringLiteral("0499")); }, {}},
        {"map row", 3, [&] { chooseAndLeave(3, 1); }, {20}},
    };
    for (const Case& c : cases) {
        for (bool known : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (known ? ", known" : ", not known"));
            defineModemRows();
            if (!known)
                params().gvParamTable.set(0, c.row, ParamColumn::Type, ParamCell(2));
            open();
            window->cmdFunction_Click(0);
            if (c.row != 1) {
                EXPECT_EQ(text(c.row).isEmpty(), !known) << text(c.row).toStdString();
            }
            line.sim.log().clear();
            status.clear();
            c.act();
            QList<int> written;
            for (const auto& w : modemRequests(kModemWrite))
                if (!written.contains(w.first))
                    written.append(w.first);
            if (!known) {
                EXPECT_EQ(written, QList<int>{});
                EXPECT_EQ(text(c.row), QString());
                EXPECT_EQ(colour(c.row), kRowFailed);
                EXPECT_TRUE(status.history(kPanelStatus).join('\n').contains("is not a row the program knows for this unit"))
                    << status.history(kPanelStatus).join('\n').toStdString();
            } else if (c.knownRegisters.isEmpty()) {
                EXPECT_FALSE(written.isEmpty());
            } else {
                EXPECT_EQ(written, c.knownRegisters);
            }
            window.reset();
        }
    }
}

TEST_F(LinkModemSetupE2E, FailedWritesAreRedWithTheirTexts)
{
    struct Case { int row; QString text; quint16 reg; QString statusText; };
    const Case cases[] = {
        {2, QStringLiteral("777"), 15, QStringLiteral("Changing of modem number failed.")},
        {1, QStringLiteral("xyz"), 84, QStringLiteral("Changing number of registers for APN  failed.")},
        {1, QStringLiteral("xyz"), 100, QStringLiteral("Changing of APN failed.")},
    };
    open();
    window->cmdFunction_Click(0);
    for (const Case& c : cases) {
        line.sim.faults().clear();
        line.sim.faults().add(sim::Fault::silence().at(c.reg).onFunction(kModemWrite));
        params().gvParamTable.set(0, 0, ParamColumn::WorkingValue, ParamCell(QStringLiteral("internet")));
        params().gvParamTable.set(0, 2, ParamColumn::WorkingValue, ParamCell(QStringLiteral("0412345678")));
        typeAndLeave(c.row, c.text);
        EXPECT_EQ(colour(c.row), kRowFailed) << c.reg;
        EXPECT_TRUE(status.history(kPanelStatus).contains(c.statusText)) << c.reg;
    }
}

TEST_F(LinkModemSetupE2E, StoredApnLengthBounds)
{
    struct Case { quint16 length; int firstRead; int lastRead; bool ok; };
    const Case cases[] = {{2, 0, 0, false}, {40, 87, 120, true}};
    open();
    for (const Case& c : cases) {
        modem->image().setValue(84, c.length);
        line.sim.log().clear();
        ReadAPN();
        const QList<int> regs = modemReadRegisters();
        EXPECT_EQ(GetLinkReadOk(), c.ok) << c.length;
        if (c.firstRead == 0) {
            EXPECT_EQ(regs, QList<int>{84});
        } else {
            EXPECT_EQ(regs.size(), 1 + c.lastRead - c.firstRead + 1);
            EXPECT_EQ(regs[1], c.firstRead);
            EXPECT_EQ(regs.last(), c.lastRead);
        }
    }
}

TEST_F(LinkModemSetupE2E, ModemNumberLongerThanTwelveSendsNothing)
{
    open();
    EXPECT_FALSE(ChangeModemNumber(QStringLiteral("1234567890123")));
    EXPECT_TRUE(line.wire().isEmpty());
}

TEST_F(LinkModemSetupE2E, ModemNumberRowTakesOnlyDigitsAndTheApnRowTwelveTypedCharacters)
{
    open();
    window->cmdFunction_Click(0);
    QComboBox* number = window->valueBox(2);
    number->lineEdit()->clear();
    number->setFocus();
    QTest::keyClicks(number->lineEdit(), QStringLiteral("0a4-5.x"));
    EXPECT_EQ(number->currentText(), QStringLiteral("045."));

    QComboBox* apn = window->valueBox(1);
    apn->lineEdit()->clear();
    QTest::keyClicks(apn->lineEdit(), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(apn->currentText(), QStringLiteral("abcdefghijkl"));

    // The twelve characters hold for a paste too: a longer one is refused whole, not cut.
    const auto pasteOver = [apn](const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(apn, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(apn, Qt::Key_V, Qt::ControlModifier);
    };
    pasteOver(QStringLiteral("internet.apn.x"));
    EXPECT_EQ(apn->currentText(), QStringLiteral("abcdefghijkl"));
    pasteOver(QStringLiteral("internet.apn"));
    EXPECT_EQ(apn->currentText(), QStringLiteral("internet.apn"));
}

// Ctrl+V as an X11 keyboard sends it (the control character as its text) with a text that the
// modem number's digit rule refuses whole: the row stays as it was, nothing is marked, leaving
// it with Tab writes nothing and panel 1 says that the paste was refused.
TEST_F(LinkModemSetupE2E, APasteRefusedWholeChangesNothing)
{
    open();
    QTest::mouseClick(window->button(0), Qt::LeftButton);
    test::settleWindows();
    QComboBox* number = window->valueBox(2);
    const QString shown = number->currentText();
    ASSERT_FALSE(shown.isEmpty());
    // The read's texts mark the rows; leaving the row once takes its mark.
    test::clickInto(number);
    test::pressKey(Qt::Key_Tab);
    test::settleWindows();
    ASSERT_NE(window->cboParameter(2)->Tag(), kTagChanged);

    test::clickInto(number);
    ASSERT_EQ(QApplication::focusWidget(), number);
    line.sim.log().clear();
    QApplication::clipboard()->setText(QStringLiteral("abc-x"));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(QApplication::focusWidget(), &paste);
    EXPECT_EQ(number->currentText(), shown);
    EXPECT_NE(window->cboParameter(2)->Tag(), kTagChanged);
    test::pressKey(Qt::Key_Tab);
    test::settleWindows();
    EXPECT_NE(QApplication::focusWidget(), number);
    EXPECT_EQ(modemRequests(kModemWrite), (QList<QPair<int, int>>{}));
    EXPECT_TRUE(panel().endsWith(QStringLiteral("is not an entry for this box: nothing was changed."))) << panel().toStdString();
    EXPECT_EQ(number->currentText(), shown);

    // A paste with a letter beside a digit is refused whole too; digits alone are taken and
    // mark the row.
    test::clickInto(number);
    ASSERT_EQ(QApplication::focusWidget(), number);
    QApplication::clipboard()->setText(QStringLiteral("x7"));
    QApplication::sendEvent(QApplication::focusWidget(), &paste);
    EXPECT_EQ(number->currentText(), shown);
    EXPECT_NE(window->cboParameter(2)->Tag(), kTagChanged);
    QApplication::clipboard()->setText(QStringLiteral("7"));
    QApplication::sendEvent(QApplication::focusWidget(), &paste);
    EXPECT_EQ(number->currentText().size(), shown.size() + 1);
    EXPECT_EQ(window->cboParameter(2)->Tag(), kTagChanged);
}

}  // namespace
