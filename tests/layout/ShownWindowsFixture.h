#pragma once

// What the every-window tests share: the real main window connected to the simulator, the user's
// ways of opening a window (a menu item, an item of a toolbar button's menu, a button of the main
// window or of another window, a window that runs its own event loop), and the checks run over
// every window of the program then shown.

#include "MainWindowE2E.h"
#include "WindowChecks.h"

#include "core/Exchange.h"
#include "mainwindow/frmMain.h"
#include "platform/system/Waiter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vz::test {

class ShownWindowsFixture : public MainWindowE2E {
protected:
    explicit ShownWindowsFixture(std::vector<AllowedOverlap> intendedOverlaps)
        : checks_(WindowChecks(std::move(intendedOverlaps)))
    {
    }

    // Every window but the main window hidden before the test's services go.
    void hideOtherWindows()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != window.get())
                w->hide();
        }
    }

    // The saved access level (0: the edition's default) and service switch the window needs.
    void saveAccess(int accessLevel, bool serviceTools)
    {
        if (accessLevel) {
            ASSERT_NO_FATAL_FAILURE(saveAccessLevel(accessLevel));
        }
        if (serviceTools)
            saveProperty("ServiceTools", "1");
    }
    // Those, then the main window connected to a unit of `model` over Modbus TCP.
    void connectAs(int model, int accessLevel, bool serviceTools)
    {
        ASSERT_NO_FATAL_FAILURE(saveAccess(accessLevel, serviceTools));
        connectMain(modelImage(model));
    }

public:
    // An item of the main window's menus, by its name.
    void menuItem(const char* name)
    {
        QAction* item = window->menuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name;
        item->trigger();
        settleWindows();
    }
    // An item of a toolbar button's menu.
    // The main window made the active one, as a click on it does on the desktop (click to focus): a
    // window opened from its buttons and menus is opened from it, not from the window active before.
    void activateMain()
    {
        window->activateWindow();
        QApplication::processEvents();
    }
    void buttonItem(const char* button, const char* key)
    {
        QAction* item = window->buttonMenuItem(QString::fromLatin1(button), QString::fromLatin1(key));
        ASSERT_NE(item, nullptr) << key;
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << key;
        activateMain();
        item->trigger();
        settleWindows();
    }
    // A button of the main window, by its name, clicked with the mouse.
    void mainButton(const char* name)
    {
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
        activateMain();
        QTest::mouseClick(b, Qt::LeftButton);
        settleWindows();
    }

    // The shown window whose title starts with `title`.
    static QWidget* shownWindow(const char* title)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle().startsWith(QString::fromLatin1(title)))
                return w;
        }
        return nullptr;
    }
    // The windows the checks look at: the main window and every other window, dialog and tool
    // window of the program shown (not the standard message boxes).
    static std::vector<const QWidget*> shownWindows()
    {
        std::vector<const QWidget*> shown;
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool)
                && !qobject_cast<const QMessageBox*>(w))
                shown.push_back(w);
        }
        return shown;
    }

    // Runs every check over every shown window; `title` is the window the opening shows, which
    // also keeps clear of the others.
    void checkShownWindows(const char* title)
    {
        QScreen* screen = window->screen();
        ASSERT_NE(screen, nullptr);
        const QRect available = screen->availableGeometry();
        SCOPED_TRACE(QStringLiteral("screen %1 at scale %2")
                         .arg(rectText(screen->geometry()), qEnvironmentVariable("QT_SCALE_FACTOR", "1"))
                         .toStdString());
        QStringList titles;
        for (const QWidget* w : shownWindows())
            titles << w->windowTitle();
        EXPECT_TRUE(std::any_of(titles.cbegin(), titles.cend(),
                                [&](const QString& t) { return t.startsWith(QString::fromLatin1(title)); }))
            << "no window titled " << title << " among " << titles.join(", ").toStdString();
        // The window just opened keeps clear of the others where the screen has room (a tool
        // window places itself).
        if (const QWidget* opened = shownWindow(title); opened && opened->windowType() != Qt::Tool) {
            for (const QString& fault : checkClearOfOtherWindows(*opened, shownWindows(), *window, available))
                ADD_FAILURE() << "clear of the other windows: " << opened->windowTitle().toStdString() << ": "
                              << fault.toStdString();
        }
        for (const QWidget* w : shownWindows()) {
            for (const auto& [checkName, check] : checks_) {
                for (const QString& fault : check(Shown{*w, *window, available}))
                    ADD_FAILURE() << checkName << ": " << w->windowTitle().toStdString() << " ("
                                  << w->metaObject()->className() << "): " << fault.toStdString();
            }
        }
    }

    // Once a modal window titled `title` other than `over` is up, runs `inside` in it; it closes
    // as its close button would, unless `inside` closed it. The look stops once the returned flag
    // is cleared.
    static std::shared_ptr<bool> whenModal(const char* title, const std::function<void(QWidget&)>& inside,
                                           const QWidget* over = nullptr)
    {
        auto looking = std::make_shared<bool>(true);
        // The look holds itself only weakly (the next timer holds it), so that it goes once it
        // stops looking again.
        auto look = std::make_shared<std::function<void()>>();
        const std::weak_ptr<std::function<void()>> self = look;
        *look = [title, inside, over, self, looking] {
            if (!*looking)
                return;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == over || !modal->isVisible()
                || !modal->windowTitle().startsWith(QString::fromLatin1(title))) {
                if (const auto again = self.lock())
                    QTimer::singleShot(10, [again] { (*again)(); });
                return;
            }
            settleWindows();
            *looking = false;
            // `inside` may close and destroy the window.
            const QPointer<QWidget> shown(modal);
            inside(*modal);
            if (shown && shown->isVisible())
                shown->close();
        };
        QTimer::singleShot(0, [look] { (*look)(); });
        return looking;
    }
    // What runs while a window that runs its own event loop is shown: the checks over every
    // shown window. A test that does something else there overrides it.
    virtual void whileModalShown(const char* title) { checkShownWindows(title); }

    // Opens a window that runs its own event loop with `open`: the checks run while it is shown,
    // after `act` (what the user does in it first), if given.
    void openModal(const std::function<void()>& open, const char* title, const QWidget* over = nullptr,
                   const std::function<void(QWidget&)>& act = {})
    {
        const std::shared_ptr<bool> looking = whenModal(
            title,
            [this, title, act](QWidget& shown) {
                if (act)
                    act(shown);
                whileModalShown(title);
                checkedWhileModal = true;
            },
            over);
        open();
        *looking = false;
        EXPECT_TRUE(checkedWhileModal) << "no window titled " << title << " came up";
    }
    // A modal window titled `outer` opened with `open`, then its button `button`, which opens the
    // modal window titled `title`: the checks run while that one is shown.
    void openModalFrom(const std::function<void()>& open, const char* outer, const char* button, const char* title)
    {
        const std::shared_ptr<bool> looking = whenModal(outer, [this, button, title](QWidget& w) {
            auto* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr) << button;
            openModal([b] { QTest::mouseClick(b, Qt::LeftButton); }, title, &w);
        });
        open();
        *looking = false;
    }

    // ---- Closing as the user closes windows

    enum class CloseWhen {
        AtRest,         // nothing in flight
        DuringSlowRead, // while the program waits for a late reply of the unit
    };
    static const char* closeWhenName(CloseWhen when)
    {
        return when == CloseWhen::AtRest ? "AtRest" : "DuringSlowRead";
    }

    // Every window of the program shown but the main window, closed with the window system's
    // close button (a close event from the window's native window), modal ones included.
    std::vector<QPointer<QWidget>> otherShownWindows() const
    {
        std::vector<QPointer<QWidget>> others;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = w->windowType();
            if (w != window.get() && w->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool))
                others.emplace_back(w);
        }
        return others;
    }
    void closeOtherWindows()
    {
        // Closing one window may close or destroy another: each is looked at again first.
        for (const QPointer<QWidget>& w : otherShownWindows()) {
            if (!w || !w->isVisible())
                continue;
            if (QWindow* native = w->windowHandle())
                native->close();
            else
                w->close();
        }
    }

    // Every window but the main window closed, at rest or during a slow read: from then on the
    // simulator answers every request kSlowReplyMs late (real time, within the clock's grace, so
    // the reply still comes), and at the first request that reaches it every window is closed from
    // within the program's wait for the reply. Virtual time runs on up to kQuietMs for a window
    // that reads only on its poll; where nothing reads in that time the windows close at rest.
    // Returns whether the closing came while an exchange was in flight.
    bool closeAsUser(CloseWhen when)
    {
        if (when == CloseWhen::AtRest) {
            closeOtherWindows();
            settleWindows();
            return false;
        }
        struct Closing {
            bool asked = false;
            bool done = false;
            bool duringRead = false;
        };
        const auto closing = std::make_shared<Closing>();
        sim.faults().add(sim::Fault::delay(kSlowReplyMs));
        const QMetaObject::Connection watch = QObject::connect(
            &sim.log(), &sim::RequestLog::added, window.get(), [this, closing](const sim::LogEntry& entry) {
                if (entry.kind != sim::LogEntry::Kind::Request || closing->asked)
                    return;
                closing->asked = true;
                QTimer::singleShot(0, window.get(), [this, closing] {
                    closing->duringRead = IsExchangeBusy();
                    closeOtherWindows();
                    closing->done = true;
                });
            });
        for (int waited = 0; !closing->asked && waited < kQuietMs; waited += 100)
            WaitMs(100);
        QObject::disconnect(watch);
        if (!closing->asked) {
            closeOtherWindows();
            closing->done = true;
        }
        // The late reply comes and the wait that took it ends (a loaded machine may take seconds);
        // the test judges what is left.
        (void)QTest::qWaitFor([&] { return closing->done && !IsExchangeBusy(); }, 10000);
        sim.faults().clear();
        settleWindows();
        return closing->duringRead;
    }

    static constexpr int kSlowReplyMs = 150;
    static constexpr int kQuietMs = 5000;

    // The test's window was checked while its event loop ran.
    bool checkedWhileModal = false;

private:
    std::vector<std::pair<const char*, WindowCheck>> checks_;
};

}  // namespace vz::test
