#pragma once

// Commissioning of a ProfiBus or DeviceNet gateway module without widgets: the six-row
// register table, reading a row (double-click) and writing it (leaving it), Initialise (pause,
// module rows, comm type, unpause, amplifier restart, verification) and "Varify settings". The
// module's rows travel at 57600 baud, the comm type and the transmitter's commands at 19200;
// every exchange first sets the main serial port's speed, and closing the window puts the
// user's own settings back. Leaving a row writes it only when the user has edited it and may
// change it. The windows frmProfiBus and frmDeviceNet implement GatewayView.

#include "platform/ports/KeptPortSettings.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vz::service {

enum class GatewayKind { ProfiBus, DeviceNet };

inline constexpr int kGatewayRows = 6;
inline constexpr int kCommTypeRow = 4;
inline constexpr int kModuleModeRow = 5;
inline constexpr uint32_t kGwOkColour = 0x00404000;
inline constexpr uint32_t kGwFailColour = 0x000000C0;
inline constexpr uint32_t kGwPassedFill = 0x00C0FFC0;
inline constexpr uint32_t kGwFailedFill = 0x000000C0;
inline const QString kModulePortSettings = QStringLiteral("57600,n,8,1");
inline const QString kCommTypePortSettings = QStringLiteral("19200,n,8,1");

struct GatewayRow {
    int row;
    QString label;        // "Speed:"
    QString name;         // " SCI Speed " in messages
    int32_t reg;
    int32_t value;
};
// The table as the window builds it when it loads (the comm type row's register by the map in use).
std::array<GatewayRow, kGatewayRows> LoadRegisterTable(GatewayKind kind, bool oldAmpSoftVer);
QString GatewayCaption(GatewayKind kind);
// The row's name + "successful" or "failed" + CR LF.
QString RowResultText(const GatewayRow& row, bool ok);
// Port settings of a row's exchanges.
QString RowPortSettings(int row);
// Whether a user at the access level may change the row: rows 0 to 4 from level 7; the module
// mode never.
bool RowEditable(int row, int accessLevel);

class GatewayView {
public:
    virtual ~GatewayView();
    virtual QString rowText(int row) const = 0;   // rows 0 to 3 and 5
    virtual void setRowText(int row, const QString& text) = 0;
    virtual int commTypeIndex() const = 0;        // -1 when none is selected
    virtual void setCommTypeIndex(int index) = 0;
    virtual void setMessage(const QString& text, uint32_t colour) = 0;
    virtual void setResult(bool visible, bool passed) = 0;
    virtual void setInitialiseEnabled(bool enabled) = 0;
    virtual void setVerifyEnabled(bool enabled) = 0;
    virtual void beep() = 0;
};

class Gateway {
public:
    Gateway(GatewayKind kind, GatewayView& view);

    GatewayKind kind() const { return kind_; }
    const std::array<GatewayRow, kGatewayRows>& table() const { return table_; }
    // Puts back the port settings the window found (or that were set while it was open).
    void Form_Unload();

    void cboParameter_DblClick(int row);
    // The user has typed into the row or chosen an entry of it.
    void cboParameter_Change(int row);
    // The row was changed by the user and is written when it is left.
    bool edited(int row) const { return row >= 0 && row < kGatewayRows && edited_[size_t(row)]; }
    // The focus leaves the row: an edited row the user may change is written.
    void cboParameter_Validate(int row);
    void cmdInitialise_Click();
    void cmdVarify_Click();

    QString message() const { return message_; }
    bool running() const { return running_ > 0; }

private:
    void setPort(const QString& settings);
    void showInitMsg(const QString& text, bool ok);
    void setButtons(bool enabled, bool initialising);
    bool writeModuleRows();
    bool readAllRows();
    bool resetAmplifier();
    bool readRow(int row, int32_t* value);
    uint16_t commTypeValue() const;
    QString commTypeMessage(bool ok) const;
    void showRowValue(int row, int32_t value);

    GatewayKind kind_;
    GatewayView& view_;
    std::array<GatewayRow, kGatewayRows> table_;
    QString message_;
    int running_ = 0;
    std::array<bool, kGatewayRows> edited_{};  // typed into since the row was last read or written
    KeptPortSettings userPortSettings_;
};

}  // namespace vz::service
