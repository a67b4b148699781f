#pragma once

// Picks an entry from the menu of a main-window toolbar button with the mouse, as the user does:
// a click on the button's arrow opens the menu, a click on the entry chooses it.

#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace vz::test {

inline void pickFromButtonMenu(QToolButton* button, const QString& entry)
{
    std::function<void()> pick;
    pick = [&pick, &entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, pick);
            return;
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        ADD_FAILURE() << "the menu has no entry " << entry.toStdString();
        menu->close();
    };
    QTimer::singleShot(0, pick);
    QStyleOptionToolButton option;
    option.initFrom(button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
    const QRect arrow =
        button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, arrow.center());
}

}  // namespace vz::test
