#pragma once

// The main window's adapters between its widgets and the interfaces the shell works through:
// the device-ID list, the selected device, the pointer and front-window hooks, the controls and
// the sensor list. Included by the main window's source only.

#include "mainwindow/frmMain.h"

#include "core/Neighbours.h"
#include "core/Status.h"
#include "params/ParameterScreen.h"
#include "platform/input/GreyedFocus.h"
#include "platform/windows/Colours.h"
#include "shell/ControlRules.h"
#include "shell/ToolbarIcons.h"
#include "shell/Twips.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

namespace vz {

namespace main_window_parts {

// The property that holds a toolbar button's or menu item's key.
inline const char* const kKeyProperty = "key";

inline QString keyOf(const QObject* o)
{
    return o ? o->property(kKeyProperty).toString() : QString();
}

} // namespace main_window_parts

using main_window_parts::keyOf;
using main_window_parts::kKeyProperty;

class frmMain::ComboDeviceIdEntries final : public DeviceIdEntries {
public:
    explicit ComboDeviceIdEntries(QComboBox* box)
        : box_(box)
    {
    }
    void clear() override
    {
        const QSignalBlocker block(box_);
        box_->clear();
    }
    void addItem(const QString& text) override
    {
        const QSignalBlocker block(box_);
        box_->addItem(text);
    }
    int count() const override { return box_->count(); }
    QString itemText(int index) const override { return box_->itemText(index); }

private:
    QComboBox* box_;
};

// The device-ID list as the parameter routines read it: its text and its selected row.
class frmMain::SelectedDevice final : public DeviceIdList {
public:
    explicit SelectedDevice(QComboBox* box)
        : box_(box)
    {
    }
    QString Text() const override { return box_->currentText(); }
    int ListIndex() const override { return box_->currentIndex(); }
    int EntryCount() const override { return box_->count(); }
    QString EntryText(int index) const override { return box_->itemText(index); }

private:
    QComboBox* box_;
};

// The mouse pointer the pointer scopes set (an operation the user started, or a single access
// outside one): the hourglass over the whole program once the outermost scope has lasted
// kBusyPointerDelayMs, until it ends. A quick access leaves the pointer alone: flipping it for a
// millisecond is nothing the user can see, and sets the pointer of every window on the display
// each time. The window in front: the program's active window, else the main window.
class frmMain::PointerHooks final : public UiHooks {
public:
    static constexpr int kBusyPointerDelayMs = 150;

    explicit PointerHooks(QWidget& main)
        : main_(&main)
    {
        delay_.setSingleShot(true);
        delay_.setInterval(kBusyPointerDelayMs);
        QObject::connect(&delay_, &QTimer::timeout, &delay_, [this] {
            if (waiting_ && !shown_) {
                // One of the application-wide rules (docs/application-wide-rules.md).
                QApplication::setOverrideCursor(Qt::WaitCursor);
                shown_ = true;
            }
        });
    }
    ~PointerHooks() override
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    void setMousePointer(MousePointer pointer) override
    {
        if (pointer == Hourglass && !waiting_) {
            delay_.start();
        } else if (pointer != Hourglass) {
            delay_.stop();
            if (shown_)
                QApplication::restoreOverrideCursor();
            shown_ = false;
        }
        waiting_ = pointer == Hourglass;
    }
    std::function<void()> noteFrontWindow() override
    {
        const QPointer<QWidget> active = QApplication::activeWindow();
        // A window that went meanwhile (a set-up window closed on the way) hands over to the
        // main window.
        return [active, main = main_] {
            QWidget* front = active && active->isVisible() ? active.data() : main.data();
            if (!front || !front->isVisible())
                return;
            front->raise();
            front->activateWindow();
        };
    }

private:
    bool waiting_ = false;
    bool shown_ = false;
    QTimer delay_;
    QPointer<QWidget> main_;
};

// The toolbar, its items, the menus and the other controls as the logic's rules switch them.
class frmMain::WidgetControls final : public MainControls {
public:
    explicit WidgetControls(frmMain& w)
        : w_(w)
    {
    }

    bool buttonEnabled(const QString& key) const override
    {
        const QToolButton* b = w_.toolbarButton(key);
        return b && b->isEnabled();
    }
    void setButtonEnabled(const QString& key, bool enabled) override
    {
        if (QToolButton* b = w_.toolbarButton(key))
            GreyedFocus::setEnabled(b, enabled);
    }
    QString buttonCaption(const QString& key) const override
    {
        const QToolButton* b = w_.toolbarButton(key);
        return b ? b->text() : QString();
    }
    void setButtonCaption(const QString& key, const QString& caption) override
    {
        if (QToolButton* b = w_.toolbarButton(key))
            b->setText(caption);
    }
    ButtonLook firstButton() const override
    {
        const QToolButton* b = w_.toolbarButton(1);
        return {keyOf(b), b->text(), b->toolTip(), b->property("image").toInt()};
    }
    void setFirstButton(const ButtonLook& look) override
    {
        QToolButton* b = w_.toolbarButton(1);
        b->setProperty(kKeyProperty, look.key);
        b->setText(look.caption);
        b->setToolTip(look.toolTip);
        b->setProperty("image", look.image);
        b->setIcon(ToolbarIcon(look.image == kConnectedLook.image ? kConnectedLook.key : kDisconnectedLook.key));
    }
    bool firstButtonEnabled() const override { return w_.toolbarButton(1)->isEnabled(); }
    void setFirstButtonEnabled(bool enabled) override { GreyedFocus::setEnabled(w_.toolbarButton(1), enabled); }

    bool itemVisible(const QString& buttonKey, const QString& itemKey) const override
    {
        const QAction* a = w_.buttonMenuItem(buttonKey, itemKey);
        return a && a->isVisible();
    }
    void setItemVisible(const QString& buttonKey, const QString& itemKey, bool visible) override
    {
        if (QAction* a = w_.buttonMenuItem(buttonKey, itemKey))
            a->setVisible(visible);
    }
    bool itemEnabled(const QString& buttonKey, const QString& itemKey) const override
    {
        return enabledState(w_.buttonMenuItem(buttonKey, itemKey));
    }
    void setItemEnabled(const QString& buttonKey, const QString& itemKey, bool enabled) override
    {
        setEnabledState(w_.buttonMenuItem(buttonKey, itemKey), enabled);
    }
    QString itemText(const QString& buttonKey, const QString& itemKey) const override
    {
        const QAction* a = w_.buttonMenuItem(buttonKey, itemKey);
        return a ? a->text() : QString();
    }
    void setItemText(const QString& buttonKey, const QString& itemKey, const QString& text) override
    {
        if (QAction* a = w_.buttonMenuItem(buttonKey, itemKey))
            a->setText(text);
    }

    bool menuVisible(const QString& name) const override
    {
        const QAction* a = w_.menuItem(name);
        return a && a->isVisible();
    }
    void setMenuVisible(const QString& name, bool visible) override
    {
        if (QAction* a = w_.menuItem(name))
            a->setVisible(visible);
    }
    bool menuEnabled(const QString& name) const override { return enabledState(w_.menuItem(name)); }
    void setMenuEnabled(const QString& name, bool enabled) override { setEnabledState(w_.menuItem(name), enabled); }

    bool controlVisible(const QString& name) const override
    {
        const QWidget* c = w_.findChild<QWidget*>(name);
        return c && !c->isHidden();
    }
    void setControlVisible(const QString& name, bool visible) override
    {
        if (QWidget* c = w_.findChild<QWidget*>(name))
            GreyedFocus::setVisible(c, visible);
    }

    int mainTopTw() const override { return w_.geometryTwips().top(); }
    void setMainHeightTw(int heightTw) override
    {
        const int frame = std::max(w_.frameGeometry().height() - w_.geometry().height(), 0);
        w_.resize(w_.width(), std::max(TwipsToPx(heightTw) - frame, w_.minimumSizeHint().height()));
    }
    int speedIndex() const override { return w_.cboSpeed_->currentIndex(); }

private:
    // A hidden action reports itself disabled; the state set for it is kept aside and applies
    // when it is shown.
    static constexpr const char* kEnabledProperty = "enabledState";
    static bool enabledState(const QAction* a)
    {
        if (!a)
            return false;
        const QVariant kept = a->property(kEnabledProperty);
        return kept.isValid() ? kept.toBool() : (a->isEnabled() || !a->isVisible());
    }
    static void setEnabledState(QAction* a, bool enabled)
    {
        if (!a)
            return;
        a->setProperty(kEnabledProperty, enabled);
        a->setEnabled(enabled);
    }

    frmMain& w_;
};

// The sensor-number list as the sensor-number routines use it: a list without free text.
class frmMain::SensorListBox final : public ParamComboBox {
public:
    explicit SensorListBox(QComboBox* box)
        : box_(box)
    {
    }
    QString Text() const override { return box_->currentText(); }
    void setText(const QString& text) override { box_->setCurrentIndex(box_->findText(text)); }
    int ListIndex() const override { return box_->currentIndex(); }
    bool setListIndex(int index) override
    {
        if (index < -1 || index >= box_->count())
            return false;
        box_->setCurrentIndex(index);
        return true;
    }
    int ListCount() const override { return box_->count(); }
    void Clear() override { box_->clear(); }
    void AddItem(const QString& entry) override { box_->addItem(entry); }
    int ShowDropButtonWhen() const override { return kDropButtonFocus; }
    void setShowDropButtonWhen(int) override {}
    uint32_t BackColor() const override { return colour_; }
    void setBackColor(uint32_t colour) override
    {
        colour_ = colour;
        QPalette pal = box_->palette();
        pal.setColor(QPalette::Base, ColourFromVb(colour));
        pal.setColor(QPalette::Button, ColourFromVb(colour));
        box_->setPalette(pal);
    }
    QString Tag() const override { return tag_; }
    void setTag(const QString& tag) override { tag_ = tag; }
    bool Enabled() const override { return box_->isEnabled(); }
    void setEnabled(bool enabled) override { GreyedFocus::setEnabled(box_, enabled); }
    bool Visible() const override { return !box_->isHidden(); }
    void setVisible(bool visible) override { GreyedFocus::setVisible(box_, visible); }

private:
    QComboBox* box_;
    uint32_t colour_ = 0x80000005; // the window colour
    QString tag_;
};

} // namespace vz
