#pragma once

// Picks an entry from the menu of a main-window toolbar button with the mouse, as the user does:
// a click on the button's arrow opens the menu, a click on the entry chooses it. The menu may open
// only after the click has returned: a row of another window that had the focus is left (and
// checked) first; the pick waits for it.

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vz::test {

inline void pickFromButtonMenu(QToolButton* button, const QString& entry)
{
    // Shared with the tries still queued when the wait below gives up.
    struct Pick {
        QString entry;
        bool picked = false;
        bool givenUp = false;
        std::function<void()> next;
    };
    auto state = std::make_shared<Pick>();
    state->entry = entry;
    state->next = [weak = std::weak_ptr<Pick>(state)] {
        const std::shared_ptr<Pick> s = weak.lock();
        if (!s || s->givenUp)
            return;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, s->next);
            return;
        }
        s->picked = true;
        for (QAction* a : menu->actions()) {
            if (a->text() == s->entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        ADD_FAILURE() << "the menu has no entry " << s->entry.toStdString();
        menu->close();
    };
    const std::function<void()> pick = state->next;
    QTimer::singleShot(0, pick);
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    const QRect arrow =
        button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, arrow.center());
    EXPECT_TRUE(QTest::qWaitFor([&state] { return state->picked; }, 10000)) << "the menu opened";
    state->givenUp = true;
}

}  // namespace vz::test
