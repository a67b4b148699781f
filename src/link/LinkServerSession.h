#pragma once

// The remote link-server session (connection type 5): the set-up ConnectLinkServer, the
// re-connection after a dropped socket ReconnectLinkServer, the session-opening line, the
// socket's error event, the texts of the socket states and the checks of the main window's
// two server boxes.
//
// The session runs on the main window's socket (core().Winsock1). The server's address is the
// setting "LinkServerAddress" of section "Properties" (default kDefaultServerAddress); the port
// is glTCPServerPortNo. The modem password never appears in clear on screen or in the log:
// texts that would show it show kMaskedPassword.

#include "link/LaterLinkServices.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vz {

inline constexpr int kLinkDialFieldLength = 30;
inline constexpr int kLinkModemFieldLength = 12;

// The 30-character dial field of a set-up: dial mode 1 sends the number (a leading "+" as
// "0011", cut to its last 30 characters or padded with blanks); any other mode 30 blanks.
QByteArray SetupDialField(const QString& dialNumber, int16_t dialMode);
// The re-connection's dial field: 30 characters "1".
QByteArray ReconnectDialField();
// The modem password as the line sends it: the number the text begins with, rounded halves to
// even; nothing when it lies outside 0 to 65535.
std::optional<uint16_t> ModemPasswordValue(const QString& text);
// The modem-number field: the number padded with blanks to 12 characters (a longer one whole).
QByteArray ModemNumberField(const QString& modemNo);
// "Master=1," + dial field + password high and low byte + modem-number field + CR LF.
QByteArray LinkOpeningLine(const QByteArray& dialField, uint16_t password, const QString& modemNo);
// The socket state's text ("Socket is connected." ...); empty for an unknown state.
QString GetSocketStateText(int16_t state);

// Checks of the main window's server boxes when the user leaves them: the new value, or the
// message for panel 1 (the box then shows the current value again).
struct ServerBoxCheck {
    std::optional<int32_t> value;
    QString message;
};
ServerBoxCheck CheckPortNoEntry(const QString& text);
ServerBoxCheck CheckTcpTimeoutEntry(const QString& text);
// Leaving the port-number box or the wait box: a valid entry becomes the port number
// (glTCPServerPortNo) or the wait (glTCPServerTimeout); otherwise the reason goes to panel 1 and
// the value in use stays. Returns the text the box shows afterwards.
QString LeavePortNoBox(const QString& text);
QString LeaveTcpTimeoutBox(const QString& text);

// The socket's error event: reported once per error number while the socket is in its error state.
void Winsock1_Error(int number, const QString& description, const QString& scode, const QString& source);

class LinkServerSessionService final : public LinkServerSession {
public:
    static constexpr const char* kDefaultServerAddress = "127.0.0.1";
    static constexpr const char* kMaskedPassword = "****";

    bool ConnectLinkServer() override;
    int16_t ReconnectLinkServer() override;

    // The server's address: the setting, or the default.
    static QString serverAddress();
};

} // namespace vz
