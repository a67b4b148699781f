#pragma once

// What the every-window tests share: the real main window connected to the simulator, the user's
// ways of opening a window (a menu item, an item of a toolbar button's menu, a button of the main
// window or of another window, a window that runs its own event loop), and the checks run over
// every window of the program then shown.

#include "MainWindowE2E.h"
#include "WindowChecks.h"

#include "mainwindow/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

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
    void buttonItem(const char* button, const char* key)
    {
        QAction* item = window->buttonMenuItem(QString::fromLatin1(button), QString::fromLatin1(key));
        ASSERT_NE(item, nullptr) << key;
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << key;
        item->trigger();
        settleWindows();
    }
    // A button of the main window, by its name, clicked with the mouse.
    void mainButton(const char* name)
    {
        auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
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

    // Runs every check over every shown window; `title` is the window the opening shows.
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
        auto look = std::make_shared<std::function<void()>>();
        *look = [title, inside, over, look, looking] {
            if (!*looking)
                return;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == over || !modal->isVisible()
                || !modal->windowTitle().startsWith(QString::fromLatin1(title))) {
                QTimer::singleShot(10, *look);
                return;
            }
            settleWindows();
            *looking = false;
            inside(*modal);
            if (modal->isVisible())
                modal->close();
        };
        QTimer::singleShot(0, *look);
        return looking;
    }
    // Opens a window that runs its own event loop with `open`: the checks run while it is shown.
    void openModal(const std::function<void()>& open, const char* title, const QWidget* over = nullptr)
    {
        const std::shared_ptr<bool> looking = whenModal(
            title,
            [this, title](QWidget&) {
                checkShownWindows(title);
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

    // The test's window was checked while its event loop ran.
    bool checkedWhileModal = false;

private:
    std::vector<std::pair<const char*, WindowCheck>> checks_;
};

}  // namespace vz::test
