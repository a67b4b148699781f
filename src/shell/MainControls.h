#pragma once

// The main window's toolbar buttons, their drop-down items, its menu items and a few of its
// other controls, as the logic switches them: by the button's Key, the item's Key and the
// control's name. The main window implements this with its widgets; tests use a plain
// implementation that keeps the states (tests/support/FakeMainControls.h).
//
// The toolbar as the window defines it, with keys, captions and design states, is in
// shell/ToolbarDesign.h. A call naming a button, item or control that the window does not
// have changes nothing; a query about one answers false or "".

#include <QString>

namespace vz {

// The first toolbar button carries the connection state.
struct ButtonLook {
    QString key;
    QString caption;
    QString toolTip;
    int image = 0; // index in the toolbar's image list: 26 disconnected, 27 connected

    friend bool operator==(const ButtonLook&, const ButtonLook&) = default;
};

inline const ButtonLook kDisconnectedLook{QStringLiteral("Connect"), QStringLiteral("Connect"),
                                          QStringLiteral("Enable Communication"), 26};
inline const ButtonLook kConnectedLook{QStringLiteral("Disconnect"), QStringLiteral("Hangup"),
                                       QStringLiteral("Disable Communication"), 27};

class MainControls {
public:
    virtual ~MainControls();

    // Toolbar buttons by Key.
    virtual bool buttonEnabled(const QString& key) const = 0;
    virtual void setButtonEnabled(const QString& key, bool enabled) = 0;
    virtual QString buttonCaption(const QString& key) const = 0;
    virtual void setButtonCaption(const QString& key, const QString& caption) = 0;

    // The first button: its Key, Caption, ToolTipText and Image change together.
    virtual ButtonLook firstButton() const = 0;
    virtual void setFirstButton(const ButtonLook& look) = 0;
    virtual bool firstButtonEnabled() const = 0;
    virtual void setFirstButtonEnabled(bool enabled) = 0;

    // Drop-down items by the button's Key and the item's Key.
    virtual bool itemVisible(const QString& buttonKey, const QString& itemKey) const = 0;
    virtual void setItemVisible(const QString& buttonKey, const QString& itemKey, bool visible) = 0;
    virtual bool itemEnabled(const QString& buttonKey, const QString& itemKey) const = 0;
    virtual void setItemEnabled(const QString& buttonKey, const QString& itemKey, bool enabled) = 0;
    virtual QString itemText(const QString& buttonKey, const QString& itemKey) const = 0;
    virtual void setItemText(const QString& buttonKey, const QString& itemKey, const QString& text) = 0;

    // Menu items by name ("mnuFileSave").
    virtual bool menuVisible(const QString& name) const = 0;
    virtual void setMenuVisible(const QString& name, bool visible) = 0;
    virtual bool menuEnabled(const QString& name) const = 0;
    virtual void setMenuEnabled(const QString& name, bool enabled) = 0;

    // Other controls by name ("cmdVellLinkModemStatus", "labSensorNo", "cmdTest0", "frameSDCard").
    virtual bool controlVisible(const QString& name) const = 0;
    virtual void setControlVisible(const QString& name, bool visible) = 0;

    // The main window's top edge and height in twips (its frame counted).
    virtual int mainTopTw() const = 0;
    virtual void setMainHeightTw(int heightTw) = 0;
    // The entry selected in the speed list cboSpeed; -1 when none.
    virtual int speedIndex() const = 0;
};

} // namespace vz
