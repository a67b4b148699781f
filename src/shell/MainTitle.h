#pragma once

#include <QString>
#include <cstdint>

namespace vz {

// What the main window's caption is built from.
struct TitleParts {
    QString captionBase;     // the edition's caption base
    QString deviceListText;  // the device-ID list's text
    int32_t deviceId = 0;    // glDeviceID
    uint8_t commType = 0;    // gbyCommType
    QString portSettings;    // the serial port's settings text
    QString phoneNo;         // gsPhoneNo
    QString modemNo;         // gsModemNo
    QString hostName;        // gsHostName
    bool showModel = false;
    QString modelName;
};

// The connection as the caption names it: "Comm Speed: " + the speed (serial, HART), "CSD No: "
// + the dial number (dial-up), "GPRS No: " + the modem number (link server) or "Host IP: " + the
// host address (TCP, UDP).
QString ConnectionCaption(const TitleParts& parts);

// base + " - " + device + " - " + connection [+ " - " + model], for example
// "Kelta Vox - ID: 001 - Comm Speed: 19200". The device is "ID: " + the
// address with at least three digits when the list's text is numeric, else
// the list's text; the connection names the speed (serial, HART), the dial
// number (dial-up), the modem number (link server) or the host address.
QString ComposeMainTitle(const TitleParts& parts);

} // namespace vz
