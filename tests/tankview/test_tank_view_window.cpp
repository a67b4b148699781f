// The network tank view's window on the real main window (offscreen), over Modbus TCP to the
// simulator: the toolbar's "TankView" opens it, its frames and page buttons, the level bars
// painted blue to the unit's level and red for a unit that stopped answering, and its close.

#include "TestPaths.h"
#include "core/Neighbours.h"
#include "LinkFixture.h"
#include "ShownMainWindow.h"

#include "core/CoreState.h"
#include "core/Names.h"
#include "platform/system/Database.h"
#include "platform/windows/SharedPictures.h"
#include "platform/windows/WidgetPrompts.h"
#include "mainwindow/frmMain.h"
#include "tankview/TankViewService.h"
#include "tankview/frmView.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPointer>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace vz;
using namespace vz::test;
using namespace vz::tank;

namespace {

struct TankViewWindowTest : LinkFixture {
    void SetUp() override
    {
        LinkFixture::SetUp();
        QFile::copy(vzTestPath(VZ_TEST_DATA_DIR "/ZRX_Logo.png"), folders.start + "/ZRX_Logo.png");
    }
    void TearDown() override
    {
        service.reset();
        window.reset();
        LinkFixture::TearDown();
    }
    frmMain& openMain()
    {
        return showMainWindow(window, settings, folders);
    }
    // Units 1 to `units` of model 0 in the site ("01", "02", ...) and the main window connected
    // to them over Modbus TCP, the Info screen's stand-in answered; tankButton is its toolbar's
    // "TankView" button.
    frmMain& openConnected(int units)
    {
        QStringList tags;
        for (int id = 1; id <= units; ++id) {
            tags << QStringLiteral("%1").arg(id, 2, 10, QLatin1Char('0'));
            sim.bus().addUnit(id, modelImage(0));
        }
        seedTags(tags);
        useTcp();
        frmMain& w = openMain();
        prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
        w.toolbarButton(1)->click();
        prompts.checkAllUsed();
        tankButton = w.toolbarButton(QStringLiteral("TankView"));
        return w;
    }
    // The view opened by a click on tankButton and made the active window; nullptr when none
    // opened.
    frmView* openActiveView()
    {
        QTest::mouseClick(tankButton, Qt::LeftButton);
        settle();
        frmView* shown = service->window();
        if (shown) {
            QApplication::setActiveWindow(shown);
            settle();
        }
        return shown;
    }
    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The colour of a level bar at a height (0 top, 1 bottom), in its middle.
    static QColor barColour(QWidget* bar, double height)
    {
        const QImage image = bar->grab().toImage();
        return image.pixelColor(image.width() / 3, int(height * (image.height() - 1)));
    }

    std::unique_ptr<TankViewService> service = std::make_unique<TankViewService>();
    std::unique_ptr<frmMain> window;
    QToolButton* tankButton = nullptr;
};

} // namespace

TEST_F(TankViewWindowTest, TheToolbarOpensTheViewWhoseBarsShowLevelsAndSilentUnitsInRed)
{
    openConnected(2);
    ASSERT_NE(tankButton, nullptr);
    ASSERT_TRUE(tankButton->isEnabled());
    tankButton->click();
    settle();

    frmView* shown = service->window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Network View");
    EXPECT_FALSE(tankButton->isEnabled());
    EXPECT_EQ(shell().gFormOpen[11], 11);
    auto* page = qobject_cast<QPushButton*>(shown->control("cmdViewFunction_0"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->text(), "01 - 02");
    EXPECT_FALSE(shown->control("cmdViewFunction_1")->isVisible());
    EXPECT_TRUE(shown->control("Frame1_1")->isVisible());
    EXPECT_FALSE(shown->control("Frame1_2")->isVisible());

    TankViewLogic& logic = shown->logic();
    logic.Form_Activate();
    {
        // The poll is not an operation the user started: its accesses never ask for the hourglass.
        struct Pointer : UiHooks {
            void setMousePointer(MousePointer pointer) override { shown.append(pointer); }
            QList<MousePointer> shown;
        };
        test::Installed<UiHooks, Pointer> pointer;
        const qsizetype before = sim.log().requests().size();
        logic.tmrUpdate_Timer();
        settle();
        EXPECT_GT(sim.log().requests().size(), before);
        EXPECT_TRUE(pointer.shown.isEmpty()) << pointer.shown.size();
    }
    EXPECT_EQ(qobject_cast<QGroupBox*>(shown->control("Frame1_0"))->title(), "Device 01 : " + ModelNameFromCode(0));
    EXPECT_EQ(qobject_cast<QLineEdit*>(shown->control("Text1_3"))->text(), " 60.0%");
    // 60 %: blue from 40 % of the box's height down, nothing above.
    QWidget* bar0 = shown->control("Picture1_0");
    EXPECT_EQ(barColour(bar0, 0.8), QColor(0, 0, 255));
    EXPECT_NE(barColour(bar0, 0.2), QColor(0, 0, 255));

    sim.faults().add(sim::Fault::silence().onUnit(2));
    for (int tick = 0; tick < 4; ++tick)
        logic.tmrUpdate_Timer();
    settle();
    QWidget* bar1 = shown->control("Picture1_1");
    EXPECT_EQ(barColour(bar1, 0.2), QColor(255, 0, 0));
    EXPECT_EQ(barColour(bar1, 0.8), QColor(255, 0, 0));
    EXPECT_EQ(qobject_cast<QLineEdit*>(shown->control("Text1_7"))->text(), "");
    EXPECT_EQ(barColour(bar0, 0.8), QColor(0, 0, 255));

    // Closing through the window services (the link's five-minute loss does so).
    FormServices::instance().unloadForm(FormServices::kTankViewWindow);
    settle();
    EXPECT_EQ(service->window(), nullptr);
    EXPECT_EQ(shell().gFormOpen[11], 0);
    EXPECT_FALSE(shell().gbViewActivated);
    EXPECT_TRUE(tankButton->isEnabled());
}

// The main window's connection check (it runs over a link server or a dial-up modem) stops while
// the tank view polls, and runs again once the view has closed. A view closed while its tick
// waits for a unit goes only when the tick has ended: opened again meanwhile, the check waits for
// the old view and the new one, whichever goes last.
TEST_F(TankViewWindowTest, TheConnectionCheckRunsAgainOnceTheLastViewHasGone)
{
    frmMain& w = openConnected(1);
    ASSERT_NE(tankButton, nullptr);
    ClockTimer& check = w.logic().tmrChkConnStatus();

    const struct {
        const char* what;
        bool reopenedDuringTick;
        bool newClosedDuringTick;
    } cases[] = {
        {"closed between ticks", false, false},
        {"closed during a tick and opened again, the old view going first", true, false},
        {"closed during a tick, opened again and closed again before the old view goes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        check.start();
        ASSERT_TRUE(tankButton->isEnabled());
        QTest::mouseClick(tankButton, Qt::LeftButton);
        settle();
        const QPointer<frmView> old = service->window();
        ASSERT_FALSE(old.isNull());
        EXPECT_FALSE(check.isActive()) << "the check runs beside the view";
        if (!c.reopenedDuringTick) {
            old->close();
            settle();
            ASSERT_TRUE(old.isNull());
            EXPECT_TRUE(check.isActive());
            continue;
        }
        QPointer<frmView> reopened;
        bool duringTick = false;
        QTimer::singleShot(0, [&] {
            // While the tick waits for the unit: the close box, the toolbar's button again.
            duringTick = old && old->logic().ticking();
            if (!duringTick)
                return;
            old->close();
            QTest::mouseClick(tankButton, Qt::LeftButton);
            reopened = service->window();
            if (reopened && reopened != old && c.newClosedDuringTick)
                reopened->close();
        });
        old->logic().Form_Activate();
        old->logic().tmrUpdate_Timer();
        settle();
        ASSERT_TRUE(duringTick);
        ASSERT_TRUE(old.isNull());
        if (!c.newClosedDuringTick) {
            ASSERT_FALSE(reopened.isNull());
            EXPECT_FALSE(check.isActive()) << "the old view's end started the check beside the new view";
            reopened->close();
            settle();
        }
        ASSERT_TRUE(reopened.isNull());
        EXPECT_TRUE(check.isActive());
    }
}

// Counts the paint events of the view's controls by name, and the areas they paint, while
// installed on the application.
struct PaintsByName final : QObject {
    explicit PaintsByName(QWidget* view) : view_(view) {}
    std::map<std::string, int> painted;
    std::map<std::string, QRegion> areas;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (e->type() == QEvent::Paint && w && w != view_ && view_->isAncestorOf(w)) {
            ++painted[w->objectName().toStdString()];
            areas[w->objectName().toStdString()] += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }

private:
    QWidget* view_;
};

// At "0.1 Sec" the view ticks ten times a second: a tick repaints the boxes whose text changed
// and the bars whose filled part changed, once each, and nothing else. The frames under them are
// never painted by a tick (a frame's paint costs the style a picture look-up and a file's time),
// and a tick whose readings are the same paints nothing. A bar whose level moves is painted only
// between its old top and its new one.
TEST_F(TankViewWindowTest, ATickRepaintsOnlyTheBoxesAndBarsItChangedAndNeverTheFrames)
{
    openConnected(2);
    ASSERT_NE(tankButton, nullptr);
    frmView* shown = openActiveView();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shell().gbViewActivated);
    TankViewLogic& logic = shown->logic();
    logic.tmrUpdate_Timer();
    settle();
    ASSERT_EQ(qobject_cast<QLineEdit*>(shown->control("Text1_3"))->text(), " 60.0%");

    struct Case {
        const char* what;
        quint16 distance;  // unit 1's; unit 2 keeps its reading
        std::map<std::string, int> painted;
    };
    const Case cases[] = {
        {"the same readings", 2700, {}},
        // 1 mm: space and material, not the percentage nor the bar's pixels.
        {"one millimetre", 2701, {{"Text1_1", 1}, {"Text1_2", 1}}},
        {"a new level, lower", 3800, {{"Text1_1", 1}, {"Text1_2", 1}, {"Text1_3", 1}, {"Picture1_0", 1}}},
        {"the same again", 3800, {}},
        {"a level higher again", 2900, {{"Text1_1", 1}, {"Text1_2", 1}, {"Text1_3", 1}, {"Picture1_0", 1}}},
    };
    QWidget* bar = shown->control("Picture1_0");
    // The top row of the bar's blue, down its middle.
    const auto blueTop = [bar] {
        const QImage picture = bar->grab().toImage();
        for (int y = 0; y < picture.height(); ++y) {
            if (picture.pixelColor(picture.width() / 2, y) == QColor(0, 0, 255))
                return y;
        }
        return int(picture.height());
    };
    PaintsByName paints(shown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int topBefore = blueTop();
        sim.bus().unit(1)->image().setValue(125, c.distance);
        paints.painted.clear();
        paints.areas.clear();
        qApp->installEventFilter(&paints);
        logic.tmrUpdate_Timer();
        settle();
        qApp->removeEventFilter(&paints);
        ASSERT_EQ(qobject_cast<QLineEdit*>(shown->control("Text1_1"))->text(),
                  QStringLiteral(" %1m").arg(c.distance / 1000.0, 0, 'f', 3));
        EXPECT_EQ(paints.painted, c.painted);
        const int topAfter = blueTop();
        if (paints.painted.count("Picture1_0")) {
            const QRect strip = paints.areas["Picture1_0"].boundingRect();
            EXPECT_EQ(strip.top(), std::min(topBefore, topAfter));
            EXPECT_EQ(strip.bottom() + 1, std::max(topBefore, topAfter));
        }
    }
    // What a repainted box and bar show is what the view shows when drawn whole.
    const QImage whole = shown->grab().toImage();
    const QImage onScreen = shown->screen()->grabWindow(shown->winId()).toImage().convertToFormat(whole.format());
    EXPECT_EQ(onScreen, whole);
}

// The tank table is written at most twice a second, so a reading the view shows may still wait
// for its write. Another window activated stops the poll, and the view writes what waits before it
// lets the file go: the table holds the reading the view showed last, for the read-back views of
// other computers.
TEST_F(TankViewWindowTest, ADeactivatedViewLeavesTheTankTableWithTheReadingItShowedLast)
{
    frmMain& w = openConnected(1);
    ASSERT_NE(tankButton, nullptr);
    frmView* shown = openActiveView();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shell().gbViewActivated);
    ASSERT_EQ(shell().ActiveFrmNo, 11);
    TankViewLogic& logic = shown->logic();

    // Ticks with a new distance each, until one's reading waits for its write (the first tick
    // writes at once; the next within half a second waits).
    int distance = 0;
    for (int tick = 1; tick <= 10 && !(tick > 1 && logic.tankTable().hasPending()); ++tick) {
        distance = 2000 + 100 * tick;
        sim.bus().unit(1)->image().setValue(125, quint16(distance));
        logic.tmrUpdate_Timer();
    }
    ASSERT_TRUE(logic.tankTable().hasPending()) << "no tick's reading waited for its write";
    auto* space = qobject_cast<QLineEdit*>(shown->control("Text1_1"));
    ASSERT_NE(space, nullptr);
    ASSERT_EQ(space->text(), QStringLiteral(" %1m").arg(distance / 1000.0, 0, 'f', 3));

    // The user goes to the main window.
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitFor([] { return !shell().gbViewActivated; }, 5000)) << "the view was not deactivated";
    settle();
    Database info;
    ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
    const auto row = info.query("SELECT Distance, LevelFraction, Material FROM TankInfo_tbl WHERE DeviceID = 1");
    ASSERT_TRUE(row && !row->rows.isEmpty());
    EXPECT_EQ(row->rows.first().value(0).toDouble(), double(distance)) << "the table holds "
                                                                        << row->rows.first().value(0).toDouble();
    EXPECT_EQ(row->rows.first().value(2).toDouble(), 6000.0 - distance);
    EXPECT_FALSE(logic.tankTable().hasPending());
}

// Records the palette each push button's panel is drawn in, by the button's name.
class PanelPalettes final : public QProxyStyle {
public:
    explicit PanelPalettes(std::map<std::string, qint64>& drawn)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), drawn_(drawn)
    {
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelButtonCommand && widget)
            drawn_[widget->objectName().toStdString()] = option->palette.cacheKey();
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    std::map<std::string, qint64>& drawn_;
};

// The view opened a second time draws its controls in the palettes of the first, the chosen
// page's button included: the style names the pictures it keeps of a control by the palette it
// is drawn in, and those names stay for good, so a palette of each window's own would add names
// at every opening. The frames keep their blue.
TEST_F(TankViewWindowTest, AReopenedViewDrawsItsControlsInTheSamePalettes)
{
    openConnected(1);
    ASSERT_NE(tankButton, nullptr);
    // What the page buttons' style hands on to the application's style is recorded.
    std::map<std::string, qint64> pages;
    auto* pageStyle = qobject_cast<QProxyStyle*>(SharedPaletteButtonStyle());
    ASSERT_NE(pageStyle, nullptr);
    pageStyle->setBaseStyle(new PanelPalettes(pages));

    std::vector<std::map<std::string, qint64>> openings;
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(tankButton->isEnabled());
        QTest::mouseClick(tankButton, Qt::LeftButton);
        settle();
        frmView* shown = service->window();
        ASSERT_NE(shown, nullptr);
        pages.clear();
        (void)shown->grab();
        std::map<std::string, qint64> palettes = pages;
        for (const char* name : {"togLog", "Frame2"})
            palettes[name] = shown->control(QString::fromLatin1(name))->palette().cacheKey();
        openings.push_back(palettes);
        EXPECT_EQ(shown->control("Frame1_0")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        FormServices::instance().unloadForm(FormServices::kTankViewWindow);
        settle();
        ASSERT_EQ(service->window(), nullptr);
    }
    pageStyle->setBaseStyle(QStyleFactory::create(QApplication::style()->name()));
    EXPECT_EQ(openings[0].count("cmdViewFunction_0"), 1u);
    EXPECT_EQ(openings[1], openings[0]);
}

namespace {

// The boxes of each kind in frames side by side, compared text by text (see below).
void ReadingBoxLooksAsAPlainLineEdit(const QBrush& base, const QColor& text)
{
    QWidget window;
    QFont small(QStringLiteral("Arial"), 8);
    small.setBold(true);
    QFont boxFont(QStringLiteral("Arial"), 9);
    boxFont.setBold(true);
    // A row of plain line edits, one of reading boxes given their texts by setText, one of
    // reading boxes given them as readings.
    constexpr int kPlain = 0, kSet = 1, kReading = 2, kRows = 3, kColumns = 4, kRowStep = 120;
    QGroupBox* frames[kRows][kColumns];
    QLineEdit* boxes[kRows][kColumns];
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            auto* frame = new QGroupBox(QStringLiteral("Tank 01"), &window);
            frame->setGeometry(10 + 201 * column, 10 + column + kRowStep * row, 193, 113);
            frame->setFont(small);
            QPalette blue = frame->palette();
            blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
            frame->setPalette(blue);
            QLineEdit* box = row == kPlain ? new QLineEdit(frame) : new ReadingBox(frame);
            box->setGeometry(65 + column, 40 + column, 89, 21);
            box->setFont(boxFont);
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
            QPalette look = box->palette();
            look.setBrush(QPalette::Base, base);
            if (text.isValid())
                look.setColor(QPalette::Text, text);
            box->setPalette(look);
            frames[row][column] = frame;
            boxes[row][column] = box;
        }
    }
    window.resize(10 + 201 * kColumns, 20 + kColumns + kRowStep * (kRows - 1) + 113);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const qreal ratio = window.devicePixelRatioF();
    // The device pixels a frame covers in a picture of the window.
    const auto deviceRect = [ratio](QWidget* frame) {
        const QRect r = frame->geometry();
        return QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect();
    };

    const QString texts[] = {QStringLiteral(" 2.700m"), QStringLiteral(" 60.0%"), QString(), QStringLiteral(" 01"),
                             QStringLiteral(" 0.00KHz"), QStringLiteral(" 123456789012345678.000m"),
                             QString::fromUtf8(" \xc3\x85 21.5 \xc2\xb0" "C jg"), QStringLiteral(" AVA To. ffi 11"),
                             QStringLiteral(" 2.701m"), QStringLiteral(" 2.711m"), QStringLiteral(" 2.811m"),
                             QStringLiteral(" 2.811 "), QStringLiteral(" 2.8 1m"), QStringLiteral(" 12.811m"),
                             QStringLiteral(" 2.81m"), QStringLiteral(" 60.0%"), QStringLiteral(" 100.0%"),
                             QStringLiteral("11111111111"), QStringLiteral("//////////"), QStringLiteral("wwwwwww"),
                             QStringLiteral(" 8.888888m")};
    for (const bool enabled : {true, false}) {
        for (const QString& shown : texts) {
            SCOPED_TRACE(shown.toStdString() + (enabled ? "" : ", disabled"));
            for (int row = 0; row < kRows; ++row) {
                for (int column = 0; column < kColumns; ++column) {
                    frames[row][column]->setEnabled(enabled);
                    if (row == kReading)
                        static_cast<ReadingBox*>(boxes[row][column])->showReading(shown);
                    else
                        boxes[row][column]->setText(shown);
                }
            }
            QCoreApplication::processEvents();
            const QImage whole = window.grab().toImage();
            // (Compared where the screen's picture holds the device's pixels: the offscreen
            // platform gives a picture of the window scaled down to its size in pixels.)
            const QImage screen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(whole.format());
            const bool screenInPixels = screen.size() == whole.size();
            for (int column = 0; column < kColumns; ++column) {
                SCOPED_TRACE("column " + std::to_string(column));
                const QImage plain = frames[kPlain][column]->grab().toImage();
                const QRect plainRect = deviceRect(frames[kPlain][column]);
                for (const int row : {kSet, kReading}) {
                    SCOPED_TRACE(row == kSet ? "set" : "reading");
                    EXPECT_EQ(boxes[row][column]->text(), shown);
                    EXPECT_EQ(frames[row][column]->grab().toImage(), plain);
                    const QRect rect = deviceRect(frames[row][column]);
                    EXPECT_EQ(whole.copy(rect), whole.copy(plainRect));
                    if (screenInPixels) {
                        EXPECT_EQ(screen.copy(rect), screen.copy(plainRect));
                    }
                }
            }
        }
    }
}

} // namespace

// A reading box shows its text as a plain read-only line edit of the same frame, size, font and
// palette does, pixel for pixel: readings, none, a text wider than the box (scrolled to its end),
// characters outside ASCII (placed by their own height), letters a font kerns or joins, glyphs
// whose smoothed edges meet, in an enabled and a disabled frame; a text given as a reading (the
// view's way, the line edit laying none out) as one given to the line edit, drawn whole (the frame
// alone and the window) and on the screen after one reading followed another. At any scale: at a
// scale factor that is no whole number a frame and its box start inside a device pixel, and each
// column of frames starts at another place in one (the columns a pixel apart, the boxes too; the
// rows 120 pixels apart, whole in device pixels at 1.25, 1.5, 1.75 and 2, so a column's frames
// start at the same place). In the view's grey, in red on yellow (the glyphs drawn once per colour
// over the panel's one colour), and over a shaded panel (no one colour under the text).
TEST(ReadingBoxLook, ABoxShowsItsTextAsAPlainLineEditDoes)
{
    QLinearGradient shade(0, 0, 89, 21);
    shade.setColorAt(0, QColor(0xC0, 0xE0, 0xFF));
    shade.setColorAt(1, QColor(0xFF, 0xFF, 0xC0));
    const struct {
        const char* name;
        QBrush base;
        QColor text;  // none: the style's
    } looks[] = {
        {"grey", QColor(0xE0, 0xE0, 0xE0), QColor()},
        {"red on yellow", QColor(0xFF, 0xFF, 0x00), QColor(0xFF, 0x00, 0x00)},
        {"shaded", QBrush(shade), QColor()},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        ReadingBoxLooksAsAPlainLineEdit(look.base, look.text);
    }
}

// What a user does with a box that shows readings is what a read-only line edit allows: a double
// click selects a word of the reading shown and Copy puts it on the clipboard; the next reading
// replaces the text whole.
TEST(ReadingBoxUse, AReadingShownCanBeSelectedAndCopiedAsInALineEdit)
{
    QWidget window;
    auto* box = new ReadingBox(&window);
    box->setGeometry(10, 10, 89, 21);
    QFont boxFont(QStringLiteral("Arial"), 9);
    boxFont.setBold(true);
    box->setFont(boxFont);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    window.resize(120, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Readings shown one after the other, as the view's ticks show them.
    for (const char* reading : {" 2.700m", " 2.701m", " 2.702m"}) {
        box->showReading(QString::fromLatin1(reading));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(box->text(), " 2.702m");
    // The box draws its readings itself, at any scale: the line edit lays none out (its echo is
    // off) and paints nothing of its own.
    EXPECT_EQ(box->echoMode(), QLineEdit::NoEcho);

    QGuiApplication::clipboard()->clear();
    const int end = box->fontMetrics().horizontalAdvance(box->text());
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(end - 2, box->height() / 2));
    EXPECT_EQ(box->selectedText(), "702m");
    box->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "702m");

    box->showReading(QStringLiteral(" 2.703m"));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->text(), " 2.703m");
    EXPECT_FALSE(box->hasSelectedText());
}

TEST(LogFileDialog, TakesTheNameOfAFileNotThereYet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new-tank.log");
    WidgetPrompts prompts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    int ticksAfter = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog that wants an existing file says so and stays open: both are closed so that
        // the test ends.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->close();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        if (seen) {
            if (++ticksAfter > 10)
                dialog->reject();
            return;
        }
        seen = true;
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(path);
        else
            dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    poll.start();
    EXPECT_EQ(prompts.openOrNewFile("Open Log File", "Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"), path);
    EXPECT_TRUE(seen);
}
