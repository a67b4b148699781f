// The about window on the offscreen platform: its texts per edition, OK destroying it, a
// missing logo, and the system-information tool's look-up with its unavailable box.

#include "ShellFixture.h"

#include "shell/SystemInfo.h"
#include "shell/Version.h"
#include "shell/frmAbout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace vz;
using namespace vz::test;

namespace {

// Tests build the window straight from frmAbout, or through AboutWindowService where its lifetime
// matters, and read the labels back by object name. The edition comes from the shared shell state,
// which is reset before and after each test so that no edition code leaks into the next one. The
// system-information tests open no window: they pass in functions standing for the registry, the
// file check and the program start, and message boxes are announced to prompts beforehand.
struct AboutWindow : ::testing::Test {
    ScopedPrompts prompts;
    void SetUp() override { ShellState::reset(); }
    void TearDown() override { ShellState::reset(); }

    static QString text(const frmAbout& w, const char* name)
    {
        const QLabel* l = w.findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // The name must belong to an existing child, as the pointer is used unchecked. isHidden()
    // tells whether the widget itself is hidden, whatever the state of its parents.
    static bool hidden(const frmAbout& w, const char* name)
    {
        return w.findChild<QWidget*>(QString::fromLatin1(name))->isHidden();
    }
};

TEST_F(AboutWindow, ShowsTheEditionsTextsAndVersion)
{
    struct Case {
        uint8_t edition;
        QString caption, title, description, version;
        bool titleHidden;
    };
    const QString v = VersionText();
    // Edition 4 swaps the labels' roles: the version stands in the description label and the
    // product name in the version label, without " Beta". Its title is hidden, so the row gives no
    // title text.
    const Case cases[] = {
        {10, "About Kelta Vox Software", "Kelta Vox Software", "Kelta Vox Communication Software", v + " Beta", false},
        {9, "About Wendrix Talker Software", "Wendrix Talker Software", "Wendrix 1000 2G Communication Software",
         v + " Beta", false},
        {4, "About Optelar II", {}, v, "Optelar II", true},
        {2, "About KAVComms", "KAVComms", "KAV Communication Software", v, false},
    };
    const QTemporaryDir empty; // no logo anywhere: the window still opens
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.edition));
        // Set before the window is built: the constructor is handed only the logo folder, so the
        // edition has to come from the shared state.
        shell().gbyEditionCode = c.edition;
        frmAbout w(empty.path());
        w.show();
        EXPECT_EQ(w.windowTitle(), c.caption);
        if (!c.titleHidden) {
            EXPECT_EQ(text(w, "lblTitle"), c.title);
        }
        EXPECT_EQ(hidden(w, "lblTitle"), c.titleHidden);
        EXPECT_EQ(text(w, "lblDescription"), c.description);
        EXPECT_EQ(text(w, "lblVersion"), c.version);
        EXPECT_EQ(text(w, "lblDisclaimer"), frmAbout::Disclaimer());
        EXPECT_EQ(w.findChild<QPushButton*>("cmdSysInfo")->text(), QStringLiteral("&System Info..."));
        EXPECT_TRUE(w.findChild<QPushButton*>("cmdOK")->isDefault());
    }
    // Editions 2 and 3 show edition 1's copyright line.
    EXPECT_EQ(frmAbout::CopyrightText(2), frmAbout::CopyrightText(1));
    EXPECT_EQ(frmAbout::CopyrightText(3), frmAbout::CopyrightText(1));
}

TEST_F(AboutWindow, OkDestroysTheWindowAndTheNextCommandBuildsItAfresh)
{
    shell().gbyEditionCode = 10;
    AboutWindowService service;
    service.showAbout();
    // A QPointer turns null once its object is destroyed, which is how the check after OK can tell
    // destroyed from merely hidden.
    QPointer<frmAbout> first = service.window();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isModal());
    first->cmdOK_Click();
    // No event loop runs here, so deferred deletions are delivered by hand; without this the
    // window would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    service.showAbout();
    EXPECT_TRUE(service.window());
}

// Help > About again while the window is open, also minimised: that window comes forward, restored;
// no second About window opens beside it.
TEST_F(AboutWindow, AboutAgainBringsTheOpenWindowForwardInsteadOfASecond)
{
    shell().gbyEditionCode = 10;
    AboutWindowService service;
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "shown");
        service.showAbout();
        QPointer<frmAbout> first = service.window();
        ASSERT_TRUE(first);
        // Or-ing the flag in keeps the other window states as they are.
        if (minimised)
            first->setWindowState(first->windowState() | Qt::WindowMinimized);
        service.showAbout();
        EXPECT_EQ(service.window(), first.data());
        EXPECT_TRUE(first->isVisible());
        EXPECT_FALSE(first->windowState() & Qt::WindowMinimized);
        // Counts visible About windows among all top-level widgets, since a second one need not be
        // the one the service reports.
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += qobject_cast<frmAbout*>(w) && w->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, 1);
        // Closes the window and flushes deferred deletions, so that the minimised pass does not
        // begin with the window of the first. topLevelWidgets() returns a list by value, so
        // closing while walking it is harmless.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmAbout*>(w))
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AboutWindow, SystemInfoLooksUpTheToolPathThenItsFolderElseSaysItIsUnavailable)
{
    struct Case {
        std::optional<QByteArray> path;      // "PATH" of the tool's key
        std::optional<QByteArray> location;  // "MSINFO" of "Shared Tools Location"
        bool fileThere;
        bool startWorks;
        QStringList started;
        bool unavailable;
    };
    // The first path is 19 characters plus its ending NUL, 20 bytes in all, and must be started
    // without the NUL. With no path, the folder plus "\MSINFO32.EXE" is tried, but only if that
    // file exists: the fourth row starts nothing.
    const Case cases[] = {
        {QByteArray("C:\\tools\\msinfo.exe\0", 20), QByteArray("C:\\shared"), true, true, {"C:\\tools\\msinfo.exe"}, false},
        // The path is used even when nothing lies there; the failed start is reported.
        {QByteArray("C:\\gone.exe"), QByteArray("C:\\shared"), true, false, {"C:\\gone.exe"}, true},
        {std::nullopt, QByteArray("C:\\shared"), true, true, {"C:\\shared\\MSINFO32.EXE"}, false},
        {std::nullopt, QByteArray("C:\\shared"), false, true, {}, true},
        {std::nullopt, std::nullopt, true, true, {}, true},
    };
    for (const Case& c : cases) {
        QStringList started;
        SysInfoPlatform p;
        p.registry = [&c](const QString& key, const QString& name) -> std::optional<RegistryValue> {
            if (key == "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO" && name == "PATH" && c.path)
                return RegistryValue{RegistryValue::kString, *c.path};
            if (key == "SOFTWARE\\Microsoft\\Shared Tools Location" && name == "MSINFO" && c.location)
                return RegistryValue{RegistryValue::kString, *c.location};
            return std::nullopt;
        };
        p.fileExists = [&c](const QString&) { return c.fileThere; };
        // The path is noted before the result is returned, so a failed start is listed too.
        p.start = [&](const QString& path) {
            started << path;
            return c.startWorks;
        };
        // Announced only for rows that must end in the box; checkAllUsed() at the end of each row
        // then ties a box that never came to its own row.
        if (c.unavailable)
            prompts.expectMessage(Prompts::OK, kSysInfoUnavailable);
        StartSysInfo(p);
        EXPECT_EQ(started, c.started);
        prompts.checkAllUsed();
    }
    // The last row ends in the box, so the latest prompt is that one.
    EXPECT_EQ(prompts.shown().back().text, QStringLiteral("System Information Is Unavailable At This Time"));
    EXPECT_EQ(prompts.shown().back().icon, Prompts::NoIcon);
}

TEST_F(AboutWindow, KeyValuesWithAndWithoutTheirEndingNulReadTheSame)
{
    // The key is ignored; the value name alone picks the reply.
    const RegistryReader reader = [](const QString&, const QString& name) -> std::optional<RegistryValue> {
        if (name == "nul")
            return RegistryValue{RegistryValue::kString, QByteArray("abc\0", 4)};
        if (name == "plain")
            return RegistryValue{RegistryValue::kString, QByteArray("abc")};
        // Little-endian bytes: 0x2a + 0x01 * 256 = 42 + 256 = 298, read back below as decimal
        // text.
        if (name == "dword")
            return RegistryValue{RegistryValue::kDword, QByteArray("\x2a\x01\x00\x00", 4)};
        if (name == "binary")
            return RegistryValue{3, QByteArray("xyz")};
        return std::nullopt;
    };
    QString a, b, d, bin = QStringLiteral("kept"), missing = QStringLiteral("x");
    EXPECT_TRUE(GetKeyValue(reader, "k", "nul", a));
    EXPECT_TRUE(GetKeyValue(reader, "k", "plain", b));
    EXPECT_EQ(a, QStringLiteral("abc"));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(GetKeyValue(reader, "k", "dword", d));
    EXPECT_EQ(d, QStringLiteral("298"));
    // A value of another type still counts as found, yet the caller's text stays untouched.
    EXPECT_TRUE(GetKeyValue(reader, "k", "binary", bin));
    EXPECT_EQ(bin, QStringLiteral("kept"));
    // A missing value returns false and empties the caller's text, so the earlier "x" must be
    // gone.
    EXPECT_FALSE(GetKeyValue(reader, "k", "none", missing));
    EXPECT_EQ(missing, QString());
}

} // namespace
