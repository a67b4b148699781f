#pragma once

// The link modem's status word (register 24 of the modem itself): the main window's button
// cmdVellLinkModemStatus reads it with the link-modem read function and shows four lamps in the
// window frmVellLinkModemStatus, one for each step of the last transfers (bits 0 to 3).
//
// The window's pixels are a view that the widget library installs (frmVellLinkModemStatus.h);
// the logic builds the request, reads the word, keeps it (msModemStatus) and works out the
// lamps. LinkModemStatusTools answers the main window's ModemTools for the status button and
// hands the GSM programmer on to the service that was installed before it.

#include "shell/LaterServices.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace vz {

inline constexpr uint8_t kLinkModemReadFunction = 163;
inline constexpr int32_t kLinkModemStatusRegister = 24;
inline constexpr uint32_t kLampSuccessColour = 0x00C0FFC0; // light green
inline constexpr uint32_t kLampFailureColour = 0x000000FF; // red

// One lamp of the status window: its colour and its label with the result appended.
struct StatusLamp {
    bool ok = false;
    uint32_t colour = kLampFailureColour;
    QString caption;
};
using StatusLamps = std::array<StatusLamp, 4>;

// The lamps' design captions, bit 0 first.
const std::array<QString, 4>& StatusLampCaptions();
// The lamps for a status text of 16 "0"/"1" characters (most significant bit first): bit i
// lights lamp i green with " was successful.", otherwise red with " failed.".
StatusLamps LinkModemStatusLamps(const QString& modemStatus);

// The main window's msModemStatus: the last status word read as 16 "0"/"1" characters; empty
// until the first successful read. Tests reset it.
struct LinkModemStatusState {
    QString msModemStatus;
    static LinkModemStatusState& instance();
    static void reset();
};

// getModemStatus: msModemStatus.
QString getModemStatus();

// The request: unit glDeviceID, function 163, register 24, one register, CRC low byte first.
// Empty when the unit address does not fit its byte.
QByteArray LinkModemStatusRequest(int32_t deviceId);

// The status window frmVellLinkModemStatus, shown modally until the user closes it.
class LinkModemStatusView {
public:
    virtual ~LinkModemStatusView();
    virtual void showModal(const StatusLamps& lamps) = 0;
};
using LinkModemStatusViewFactory = std::function<std::unique_ptr<LinkModemStatusView>()>;
void SetLinkModemStatusViewFactory(LinkModemStatusViewFactory factory);

// The button's click: reads the word ("Reading of Modem status failed." on panel 1 when no valid
// reply comes; the window is then not opened) and opens the window. True when it was read.
bool cmdVellLinkModemStatus_Click();

// ModemTools of the main window: the status button here; the GSM programmer and the link-modem
// set-up window by the service that was installed before (put back when this one goes).
class LinkModemStatusTools final : public ModemTools {
public:
    LinkModemStatusTools();
    ~LinkModemStatusTools() override;
    void showGsmProgrammer() override;
    void showLinkModemStatus() override;
    void showLinkModemSetup() override;
    void unloadLinkModemSetup() override;

private:
    ModemTools* previous_ = nullptr;
};

} // namespace vz
