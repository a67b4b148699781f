#include "Installed.h"
#include "platform/StatusBarSink.h"

#include <QLabel>
#include <QStatusBar>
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

TEST(StatusBarPanels, ShowEachPanelInItsOwnLabelAsPlainText)
{
    QStatusBar bar;
    StatusBarSink sink(&bar, 3);
    sink.setPanelText(1, QStringLiteral("<b>Device 1</b> is Paused"));
    sink.setPanelText(3, QStringLiteral("1.5 KB"));
    sink.setPanelText(4, QStringLiteral("nowhere"));
    sink.setPanelText(0, QStringLiteral("nowhere"));

    ASSERT_NE(sink.panelLabel(1), nullptr);
    EXPECT_EQ(sink.panelLabel(1)->parentWidget(), &bar);
    EXPECT_EQ(sink.panelLabel(1)->textFormat(), Qt::PlainText) << "status texts are never markup";
    EXPECT_EQ(sink.panelText(1), QStringLiteral("<b>Device 1</b> is Paused"));
    EXPECT_EQ(sink.panelText(2), QString());
    EXPECT_EQ(sink.panelLabel(3)->text(), QStringLiteral("1.5 KB"));
    EXPECT_EQ(sink.panelLabel(4), nullptr);
    EXPECT_EQ(sink.panelText(4), QString());
    EXPECT_EQ(bar.findChildren<QLabel*>().size(), 3);
}
