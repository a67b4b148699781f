#include "Installed.h"
#include "platform/windows/StatusBarSink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace vz;
using vz::test::ScopedStatus;

TEST(RecordingStatus, KeepsEveryTextPerPanelAndServesAsTheInstanceWhileInstalled)
{
    {
        ScopedStatus status;
        StatusSink& sink = StatusSink::instance();
        sink.setPanelText(1, QStringLiteral("Reading parameters..."));
        sink.setPanelText(2, QStringLiteral("42 bytes"));
        sink.setPanelText(1, sink.panelText(1) + QStringLiteral("; QueryModBus Error-8012: not open"));
        EXPECT_EQ(status.history(1), (QStringList{QStringLiteral("Reading parameters..."),
                                                  QStringLiteral("Reading parameters...; QueryModBus Error-8012: not open")}));
        EXPECT_EQ(status.panelText(2), QStringLiteral("42 bytes"));
        EXPECT_TRUE(status.history(3).isEmpty());
        EXPECT_EQ(status.panelText(3), QString());
    }
    // Uninstalled: texts go to the plain sink, which keeps only the latest.
    StatusSink::instance().setPanelText(1, QStringLiteral("DisConnected"));
    StatusSink::instance().setPanelText(1, QStringLiteral("Connected"));
    EXPECT_EQ(StatusSink::instance().panelText(1), QStringLiteral("Connected"));
}

// A standing text follows every text set on its panel until it is taken away; a new sink
// starts without one.
TEST(RecordingStatus, AStandingTextFollowsWhatIsSetUntilTakenAway)
{
    const QString standing = QStringLiteral("Could not put back: the pause of device 1.");
    struct Case {
        const char* set;
        QString shown;
    };
    const Case cases[] = {
        {"Connecting, please wait...", QStringLiteral("Connecting, please wait... ") + standing},
        {"", standing},
        // Already said: not twice.
        {"Set MapData failed. Could not put back: the pause of device 1.", QStringLiteral("Set MapData failed. ") + standing},
    };
    ScopedStatus status;
    StatusSink::setStandingText(1, standing);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        StatusSink::instance().setPanelText(1, QString::fromLatin1(c.set));
        EXPECT_EQ(status.panelText(1), c.shown);
        EXPECT_EQ(StatusSink::withoutStanding(1, status.panelText(1)), QString::fromLatin1(c.set).remove(standing).trimmed());
    }
    StatusSink::instance().setPanelText(2, QStringLiteral("42 bytes"));
    EXPECT_EQ(status.panelText(2), QStringLiteral("42 bytes")) << "another panel is left alone";

    StatusSink::setStandingText(1, {});
    StatusSink::instance().setPanelText(1, QStringLiteral("Connected"));
    EXPECT_EQ(status.panelText(1), QStringLiteral("Connected"));

    StatusSink::setStandingText(1, standing);
    ScopedStatus next;
    StatusSink::instance().setPanelText(1, QStringLiteral("Connected"));
    EXPECT_EQ(next.panelText(1), QStringLiteral("Connected")) << "a sink installed starts without a standing text";
}

TEST(StatusBarPanels, ShowEachPanelInItsOwnLabelAsPlainText)
{
    QStatusBar bar;
    StatusBarSink sink(&bar, 3);
    sink.setPanelText(1, QStringLiteral("<b>Device 1</b> is Paused"));
    sink.setPanelText(3, QStringLiteral("1.5 KB"));
    sink.setPanelText(4, QStringLiteral("nowhere"));
    sink.setPanelText(0, QStringLiteral("nowhere"));

    ASSERT_NE(sink.panelLabel(1), nullptr);
    EXPECT_EQ(sink.panelLabel(1)->window(), bar.window());
    EXPECT_TRUE(bar.isAncestorOf(sink.panelLabel(1)));
    EXPECT_EQ(sink.panelLabel(1)->textFormat(), Qt::PlainText) << "status texts are never markup";
    EXPECT_EQ(sink.panelText(1), QStringLiteral("<b>Device 1</b> is Paused"));
    EXPECT_EQ(sink.panelText(2), QString());
    EXPECT_EQ(sink.panelLabel(3)->text(), QStringLiteral("1.5 KB"));
    EXPECT_EQ(sink.panelLabel(4), nullptr);
    EXPECT_EQ(sink.panelText(4), QString());
    EXPECT_EQ(bar.findChildren<QLabel*>().size(), 3);
}

namespace {

// Counts, while installed on the application, the layout requests that reach the bar and the
// paint events of each of its panels.
class BarEvents final : public QObject {
public:
    explicit BarEvents(QStatusBar& bar) : bar_(bar) { qApp->installEventFilter(this); }
    ~BarEvents() override { qApp->removeEventFilter(this); }
    int layouts = 0;
    QHash<QObject*, int> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::LayoutRequest && watched == &bar_)
            ++layouts;
        else if (e->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }

private:
    QStatusBar& bar_;
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

TEST(StatusBarPanels, ATextThatFitsItsPanelRepaintsThatPanelAloneAndATextThatDoesNotWidensIt)
{
    QStatusBar bar;
    StatusBarSink sink(&bar, 3);
    sink.setPanelMinimumWidth(2, 100);
    sink.setPanelMinimumWidth(3, 53);
    sink.setPanelText(2, QStringLiteral("DisConnected"));
    bar.resize(700, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    settle();
    QLabel* status = sink.panelLabel(1);
    QLabel* connection = sink.panelLabel(2);
    QLabel* count = sink.panelLabel(3);
    EXPECT_GE(connection->width(), 100);
    EXPECT_GE(count->width(), 53);
    EXPECT_GT(status->width(), 300) << "panel 1 stretches over the free width";

    // A poll's texts, each fitting its panel, with the events of each unit's exchange between
    // them: no new layout of the bar, no paint of a panel whose text stayed, and the texts of a
    // burst painted together (the first at once, the rest at the end of the pause), the last
    // text shown.
    QTest::qWait(2 * StatusBarSink::kRepaintPauseMs);  // the pause the first text started
    {
        BarEvents events(bar);
        for (int unit = 1; unit <= 8; ++unit) {
            sink.setPanelText(1, QStringLiteral("Reading from Slave ID %1...").arg(unit));
            settle();
            sink.setPanelText(1, QStringLiteral("Reading from Slave ID %1 was Sucessful.").arg(unit));
            sink.setPanelText(3, QStringLiteral("%1 : 0").arg(unit));
            settle();
        }
        sink.setPanelText(1, QStringLiteral("Reading from Slave ID 1 was Sucessful."));
        sink.setPanelText(3, QStringLiteral("1 : 0"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return events.paints.value(count) >= 1 && events.paints.value(status) >= 2; }));
        settle();
        EXPECT_EQ(events.layouts, 0);
        EXPECT_LE(events.paints.value(status), 3) << "a burst of texts is painted together";
        EXPECT_LE(events.paints.value(count), 2);
        EXPECT_EQ(events.paints.value(connection), 0);
        EXPECT_TRUE(status->updatesEnabled());
    }
    EXPECT_EQ(sink.panelText(1), QStringLiteral("Reading from Slave ID 1 was Sucessful."));
    EXPECT_EQ(sink.panelText(3), QStringLiteral("1 : 0"));

    // A burst longer than the pause (a text every 10 ms, a fast poll): the texts that follow the
    // first are held for one pause at most, not for as long as texts keep coming, so panel 1 is
    // painted during the burst, not only after it. The burst lasts until that is seen, or 5 s of
    // texts (a loaded machine may let few texts through in a short burst).
    QTest::qWait(2 * StatusBarSink::kRepaintPauseMs);
    {
        BarEvents events(bar);
        QElapsedTimer burst;
        burst.start();
        int paintedBefore = -1;  // panel 1's paints up to the last text of the burst
        for (int text = 1; burst.elapsed() < 5000 && paintedBefore < 3; ++text) {
            sink.setPanelText(1, QStringLiteral("Reading from Slave ID %1...").arg(text));
            paintedBefore = events.paints.value(status);
            QTest::qWait(10);
        }
        EXPECT_GE(paintedBefore, 3) << "the first text and the ends of the pauses during the burst";
        EXPECT_TRUE(QTest::qWaitFor([&] { return status->updatesEnabled(); }));
    }

    // A text longer than its panel: the panel grows to show it whole, the others keep their place
    // side by side.
    const QString wide = QStringLiteral("123456789 : 123456789 and some more");
    sink.setPanelText(3, wide);
    settle();
    EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(wide) + 2 * count->frameWidth());
    // Each label sits in its panel's place in the bar: compared in the bar's coordinates.
    const auto inBar = [&bar](const QWidget* w) { return QRect(w->mapTo(&bar, QPoint(0, 0)), w->size()); };
    EXPECT_LE(inBar(status).right(), inBar(connection).left());
    EXPECT_LE(inBar(connection).right(), inBar(count).left());

    // The bar made wider: panel 1 takes the new room.
    const int before = status->width();
    bar.resize(900, bar.height());
    settle();
    EXPECT_EQ(status->width(), before + 200);

    // While the bar shows a message of its own (a menu's tip), panel 1 gives way to it.
    bar.showMessage(QStringLiteral("tip"));
    settle();
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(count->isVisible());
    bar.clearMessage();
    settle();
    EXPECT_TRUE(status->isVisible());
}

// A counter's panel, whose texts are measured only when they grow wider character by character
// than the last one measured: every text of a growing counter is shown whole, and so is a text in
// the label's larger font, as high as that font, even one of fewer characters than the last.
TEST(StatusBarPanels, ACounterPanelShowsEveryTextWholeAsItGrows)
{
    QStatusBar bar;
    StatusBarSink sink(&bar, 2);
    sink.setPanelMinimumWidth(2, 53);
    bar.resize(900, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    settle();
    QLabel* count = sink.panelLabel(2);
    const auto shownWhole = [count](const QString& text) {
        settle();
        EXPECT_EQ(count->text(), text);
        EXPECT_GE(count->width(), count->fontMetrics().horizontalAdvance(text) + 2 * count->frameWidth()) << text.toStdString();
        EXPECT_GE(count->height(), count->fontMetrics().height()) << text.toStdString();
    };
    for (int digits = 1; digits <= 14; ++digits) {
        for (const QChar digit : {QLatin1Char('1'), QLatin1Char('9'), QLatin1Char('W')}) {
            const QString text = QString(digits, digit) + QStringLiteral(" : 0");
            sink.setPanelText(2, text);
            shownWhole(text);
        }
    }
    QFont larger = count->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    count->setFont(larger);
    // Fewer characters than the text last measured, each wider: measured again in the new font.
    for (const int digits : {8, 14}) {
        const QString again = QString(digits, QLatin1Char('W')) + QStringLiteral(" : 1");
        sink.setPanelText(2, again);
        shownWhole(again);
    }
}

// Panel 1 of a window whose width is fixed (the main window's): a refusal longer than the panel
// is wrapped and shown whole, inside the window; a short text gives the line's height back.
TEST(StatusBarPanels, ATextLongerThanTheStretchingPanelIsShownWholeInsideAWindowOfFixedWidth)
{
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    StatusBarSink sink(window.statusBar(), 3);
    sink.setPanelMinimumWidth(2, 100);
    sink.setPanelMinimumWidth(3, 53);
    sink.setPanelText(2, QStringLiteral("Connected"));
    window.setFixedWidth(765);
    window.resize(765, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    QLabel* status = sink.panelLabel(1);
    const int oneLine = status->height();

    // Whether panel 1 shows `text` whole: inside the window, and its lines inside the label.
    const auto shownWhole = [&](const QString& text) {
        const QRect inWindow(status->mapTo(&window, QPoint(0, 0)), status->size());
        const QRect room = status->contentsRect();
        const QRect needed = status->fontMetrics().boundingRect(room, Qt::TextWordWrap, text);
        return window.rect().contains(inWindow) && room.contains(needed) && status->isVisible();
    };
    const QString refusal = QStringLiteral(
        "Error writing Low Level(m):1234567890123460000000000000000000000000.000, Data must be between 0.000 "
        "and 200.000. Please enter a value within the limits of Low Level(m) and try again.");
    sink.setPanelText(1, refusal);
    settle();
    EXPECT_TRUE(shownWhole(refusal)) << status->width() << "x" << status->height();
    EXPECT_GT(status->height(), oneLine);
    EXPECT_EQ(window.width(), 765);

    sink.setPanelText(1, QStringLiteral("Reading from Slave ID 1 was Sucessful."));
    settle();
    EXPECT_EQ(status->height(), oneLine);
}

// A panel looks as a plain QLabel of its size, font and palette with the same text looks, pixel
// for pixel, whatever the text (one that wraps on the stretching panel, one with a tab, one
// written right to left, none, counters and letters a font kerns drawn from glyphs laid out
// once), whether the window is enabled, and when a text comes back: the panel paints its frame
// from a picture and the text where the label would, and a text shown again from a picture of
// the panel with it. Drawn alone and in the window drawn whole, at any scale: at a scale factor
// that is no whole number the panel starts inside a device pixel, and the plain label is put
// where it starts at the same place in one (a whole multiple of 4 pixels from the panel: whole in
// device pixels at 1.25, 1.5, 1.75 and 2).
TEST(StatusBarPanels, APanelLooksAsAPlainLabelWithTheSameText)
{
    QMainWindow window;
    auto* central = new QWidget;
    window.setCentralWidget(central);
    StatusBarSink sink(window.statusBar(), 3);
    sink.setPanelMinimumWidth(2, 100);
    sink.setPanelMinimumWidth(3, 53);
    window.setFixedWidth(765);
    window.resize(765, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    settle();

    struct Case {
        const char* what;
        int panel;
        QString text;
        bool enabled;
    };
    const Case cases[] = {
        {"a poll's text", 1, QStringLiteral("Reading from Slave ID 3 was Sucessful."), true},
        {"none", 1, QString(), true},
        {"a counter", 3, QStringLiteral("1234 : 56"), true},
        {"a counter that grows", 3, QStringLiteral("123456789012 : 0"), true},
        {"a counter's next text", 3, QStringLiteral("123456789013 : 0"), true},
        {"letters a font kerns or joins, on one line", 2, QStringLiteral("AVA To. ffi"), true},
        {"a tab", 2, QStringLiteral("Port\t2"), true},
        {"right to left", 1, QString::fromUtf8("\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9 1"), true},
        {"wrapped", 1,
         QStringLiteral("Error writing Low Level(m):1234567890123460000000000000000000000000.000, Data must be between "
                        "0.000 and 200.000. Please enter a value within the limits of Low Level(m) and try again."),
         true},
        {"a disabled window", 1, QStringLiteral("Reading from Slave ID 4..."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.setEnabled(c.enabled);
        sink.setPanelText(c.panel, c.text);
        QTest::qWait(2 * StatusBarSink::kRepaintPauseMs);
        settle();
        QLabel* panel = sink.panelLabel(c.panel);
        ASSERT_EQ(panel->text(), c.text);
        // The plain label, in the same window.
        const QPoint at = panel->mapTo(&window, QPoint(0, 0));
        QLabel plain(central);
        plain.setFrameStyle(panel->frameStyle());
        plain.setTextFormat(Qt::PlainText);
        plain.setAutoFillBackground(true);
        plain.setWordWrap(panel->wordWrap());
        plain.setFont(panel->font());
        plain.setPalette(panel->palette());
        plain.setGeometry(QRect(central->mapFrom(&window, QPoint(4 + at.x() % 4, 4 + at.y() % 4)), panel->size()));
        plain.setText(c.text);
        plain.show();
        settle();
        // The panel and the plain label as the window draws them whole.
        const auto sameInWindow = [&] {
            const qreal ratio = window.devicePixelRatioF();
            const auto deviceRect = [&](QWidget* w) {
                return QRectF(QPointF(w->mapTo(&window, QPoint(0, 0))) * ratio, QSizeF(w->size()) * ratio).toAlignedRect();
            };
            const QImage whole = window.grab().toImage();
            EXPECT_EQ(whole.copy(deviceRect(panel)), whole.copy(deviceRect(&plain)));
        };
        sameInWindow();
        // The same text again, as a poll shows its texts every tick.
        for (int again = 1; again <= 2; ++again) {
            SCOPED_TRACE(again);
            sink.setPanelText(c.panel, QStringLiteral("Waiting..."));
            QTest::qWait(2 * StatusBarSink::kRepaintPauseMs);
            sink.setPanelText(c.panel, c.text);
            QTest::qWait(2 * StatusBarSink::kRepaintPauseMs);
            settle();
            sameInWindow();
        }
        // Alone (each drawn from its own origin).
        EXPECT_EQ(panel->grab().toImage(), plain.grab().toImage());
    }
}

// A notice on panel 1 (a peer that stopped echoing its numbers) stays shown while the poll goes
// on writing the panel, until the user presses a key or a mouse button; then the poll's latest
// text shows, and later texts show at once. The logic reads its own latest text all along.
TEST(StatusBarPanels, ANoticeStaysUntilTheUsersNextKeyOrClick)
{
    const QString notice = QStringLiteral("Modbus TCP peer 127.0.0.1:1502 no longer echoes transaction numbers; "
                                          "its replies are now matched without them.");
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "a key" : "a click");
        QMainWindow window;
        StatusBarSink sink(window.statusBar(), 3);
        auto* box = new QLineEdit(&window);
        window.setCentralWidget(box);
        window.resize(900, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        box->setFocus();
        settle();

        sink.setPanelText(1, QStringLiteral("Reading from Slave ID 3..."));
        sink.setPanelNotice(1, notice);
        sink.setPanelText(1, QStringLiteral("Reading from Slave ID 3 failed."));
        sink.setPanelText(1, QString());
        sink.setPanelText(3, QStringLiteral("4 : 1"));
        for (int poll = 0; poll < 3; ++poll) {
            sink.setPanelText(1, QStringLiteral("Reading from Slave ID 3..."));
            settle();
            sink.setPanelText(1, QStringLiteral("Reading from Slave ID 3 was Sucessful."));
            settle();
        }
        QTest::qWait(2 * StatusBarSink::kRepaintPauseMs);
        EXPECT_EQ(sink.panelLabel(1)->text().toStdString(), notice.toStdString())
            << "the poll's texts do not hide the notice";
        EXPECT_EQ(sink.panelText(1).toStdString(), "Reading from Slave ID 3 was Sucessful.");
        EXPECT_EQ(sink.panelLabel(3)->text().toStdString(), "4 : 1") << "other panels go on";

        if (byKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
        else
            QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return sink.panelLabel(1)->text() == QStringLiteral("Reading from Slave ID 3 was Sucessful.");
        })) << "shown after the user's action: " << sink.panelLabel(1)->text().toStdString();
        if (byKey) {
            EXPECT_EQ(box->text().toStdString(), "a") << "the key still reaches its box";
        }
        sink.setPanelText(1, QStringLiteral("Reading from Slave ID 3..."));
        EXPECT_TRUE(QTest::qWaitFor([&] { return sink.panelLabel(1)->text() == QStringLiteral("Reading from Slave ID 3..."); }))
            << "texts show again as they come";
    }
}
