/*
 * Keeps the state of the main window's controls in maps keyed by name, so that logic written
 * against MainControls can run and be checked without a window. The constructor fills the maps,
 * and from then on their keys are the set of names that exist. Setters change an entry only after
 * known() has found it, while getters read with a default and record nothing. The first toolbar
 * button is held apart in first and firstEnabled, because its key is part of a look that can be
 * replaced. Tests can also read or preset the public members directly.
 */
#pragma once

// The main window's controls without widgets, for tests of the logic that switches them: the
// toolbar, its items, the File menu and the named controls start in the window's design
// states, and every change is kept. A call that names a control the window does not have is
// recorded in unknownNames, so a misspelt Key shows up in the test.

#include "shell/MainControls.h"
#include "shell/ToolbarDesign.h"

#include <QMap>
#include <QStringList>

namespace vz::test {

class FakeMainControls final : public MainControls {
public:
    // The defaults here and in the two structs below are also what a getter returns for a missing
    // name: an unknown button reads as enabled with an empty caption.
    struct Button {
        bool enabled = true;
        QString caption;
    };
    struct Item {
        bool visible = true;
        bool enabled = true;
        QString text;
    };
    struct Menu {
        bool visible = true;
        bool enabled = true;
    };

    FakeMainControls()
    {
        for (const ToolbarButtonDesign& d : kToolbarButtons)
            buttons[QString::fromLatin1(d.key)] = {d.enabled, QString::fromLatin1(d.caption)};
        // The first button's state lives in first and firstEnabled; an entry left here would be a
        // second copy that could disagree with them.
        buttons.remove(QStringLiteral("Connect"));
        // The design parameter is generic so that one lambda takes all three item tables. An item
        // with key "X" under "Flash" is stored as "Flash/X"; its visibility comes from the design,
        // and it starts enabled.
        const auto addItems = [this](const char* button, const auto& design) {
            for (const ToolbarItemDesign& i : design)
                items[QString::fromLatin1(button) + '/' + QString::fromLatin1(i.key)] = {i.shown, true,
                                                                                             QString::fromLatin1(i.text)};
        };
        addItems("Parameters", kSetupItems);
        addItems("Flash", kFlashItems);
        addItems("Report", kReportItems);
        for (const char* name : {"mnuFileSettings", "mnuFileSave", "mnuFileLoad", "mnuFileApplication", "mnuFileExit",
                                 "mnuViewOptions"})
            menus[QString::fromLatin1(name)] = {true, true};
        // These entries start hidden yet enabled, so making one visible is enough to make it
        // usable.
        for (const char* name : {"mnuFileGSMPrgmr", "mnuFileProfiBus", "mnuFileDeviceNet", "mnuFileErrDetected",
                                 "mnuFileVellLink", "mnuFileTest", "AdvSonar", "mnuFileInitialiseType",
                                 "mnuFileInitialiseSonar", "mnuFileInitialiseGantorel"})
            menus[QString::fromLatin1(name)] = {false, true};
        // For the named controls the map holds visibility alone, and false means hidden.
        for (const char* name : {"labSensorNo", "cboSensorNo", "frameSettings", "lblPortNo", "txtPortNo",
                                 "lblServerTimeout", "txtTCPTimeOut", "cmdSDCard", "cmdVellLinkModemStatus",
                                 "frameSDCard", "cmdSDCard", "cmdVessel", "serviceControls"})
            controls[QString::fromLatin1(name)] = false;
        for (const char* name : kRegisterTestPanel)
            controls[QString::fromLatin1(name)] = false;
    }

    bool buttonEnabled(const QString& key) const override
    {
        // Compares with the key the first button has now. After setFirstButton brings in another
        // key, the former one is looked up in the map like any other name.
        if (key == first.key)
            return firstEnabled;
        return buttons.value(key).enabled;
    }
    void setButtonEnabled(const QString& key, bool enabled) override
    {
        if (key == first.key)
            firstEnabled = enabled;
        else if (known(buttons, key))
            buttons[key].enabled = enabled;
    }
    QString buttonCaption(const QString& key) const override
    {
        return key == first.key ? first.caption : buttons.value(key).caption;
    }
    void setButtonCaption(const QString& key, const QString& caption) override
    {
        // Searches the map alone: the first button's caption belongs to its look and is changed
        // through setFirstButton.
        if (known(buttons, key))
            buttons[key].caption = caption;
    }
    ButtonLook firstButton() const override { return first; }
    // Replaces key, caption and the rest of the look together, but leaves firstEnabled as it was.
    void setFirstButton(const ButtonLook& look) override { first = look; }
    bool firstButtonEnabled() const override { return firstEnabled; }
    void setFirstButtonEnabled(bool enabled) override { firstEnabled = enabled; }

    bool itemVisible(const QString& b, const QString& i) const override { return items.value(b + '/' + i).visible; }
    void setItemVisible(const QString& b, const QString& i, bool visible) override
    {
        // The check must come before operator[], which would insert a missing key and so make a
        // misspelt name count as known from then on. The other setters follow the same order.
        if (known(items, b + '/' + i))
            items[b + '/' + i].visible = visible;
    }
    bool itemEnabled(const QString& b, const QString& i) const override { return items.value(b + '/' + i).enabled; }
    void setItemEnabled(const QString& b, const QString& i, bool enabled) override
    {
        if (known(items, b + '/' + i))
            items[b + '/' + i].enabled = enabled;
    }
    QString itemText(const QString& b, const QString& i) const override { return items.value(b + '/' + i).text; }
    void setItemText(const QString& b, const QString& i, const QString& text) override
    {
        if (known(items, b + '/' + i))
            items[b + '/' + i].text = text;
    }

    bool menuVisible(const QString& name) const override { return menus.value(name).visible; }
    void setMenuVisible(const QString& name, bool visible) override
    {
        if (known(menus, name))
            menus[name].visible = visible;
    }
    bool menuEnabled(const QString& name) const override { return menus.value(name).enabled; }
    void setMenuEnabled(const QString& name, bool enabled) override
    {
        if (known(menus, name))
            menus[name].enabled = enabled;
    }

    // A missing name reads as false here, whereas a missing menu or item reads as visible.
    bool controlVisible(const QString& name) const override { return controls.value(name); }
    void setControlVisible(const QString& name, bool visible) override
    {
        if (known(controls, name))
            controls[name] = visible;
    }

    int mainTopTw() const override { return topTw; }
    // The interface part of this class offers no getter for the height, so a test reads heightTw
    // to see what was set.
    void setMainHeightTw(int h) override { heightTw = h; }
    int speedIndex() const override { return speed; }

    ButtonLook first = kDisconnectedLook;
    bool firstEnabled = true;
    QMap<QString, Button> buttons; // by Key, the first button aside
    QMap<QString, Item> items;     // "ButtonKey/ItemKey"
    QMap<QString, Menu> menus;
    QMap<QString, bool> controls;
    int topTw = 1500;
    int heightTw = 2000;
    int speed = 3;
    // Mutable because known() is const and still has to append.
    mutable QStringList unknownNames;

private:
    // A template because the maps differ in value type. Each failed lookup appends, so a name
    // missed twice is listed twice.
    template <typename Map>
    bool known(const Map& map, const QString& name) const
    {
        if (map.contains(name))
            return true;
        unknownNames << name;
        return false;
    }
};

} // namespace vz::test
