#pragma once

// Dialling a dial-up data modem on the serial port (connection type 1): DialModem opens the
// port, sends the port's initialisation string when asked to, asks for the number, dials with
// "ATDT", watches the modem's result texts, redials after a busy line, a lost carrier or no
// answer, and hangs up after the last failed attempt.
//
// Every wait is bounded: the initialisation reply is awaited at most kInitReplyMs, and one dial
// attempt that brings no result text within kAttemptLimitMs counts as not answered.
// The initialisation string may hold the modem's PIN: it is sent as it stands but never shown.

#include "link/LaterLinkServices.h"

#include <QByteArray>
#include <QString>

namespace vz {

class CommPort;

// The modem's result texts, searched for anywhere in what the modem sent (case counts).
inline constexpr const char* kModemOk = "OK";
inline constexpr const char* kModemConnect = "CONNEC";
inline constexpr const char* kModemBusy = "BUSY";
inline constexpr const char* kModemNoCarrier = "NO CARRIER";
inline constexpr const char* kModemNoAnswer = "NO ANSWER";

// "ATDT" + number + CR LF.
QByteArray DialCommand(const QString& number);

// True when number can go into the dial command as it is: every character a modem accepts in a
// dial string (digits, dial modifiers, ".", "/", "S=n", letters) passes. A line end or any other
// control character, ";" (which returns the modem to command mode) or a character beyond one
// byte would let a typed or stored number add commands of its own to the dial command, so such
// a number is refused before anything is sent.
bool IsDialString(const QString& number);

class DialUpModemService final : public DialUpModem {
public:
    static constexpr int kInitReplyMs = 1000;
    static constexpr int kRedialPauseMs = 1000;
    static constexpr int kAttemptLimitMs = 100000;
    static constexpr double kProgressMax = 10000;

    bool DialModem() override;

    // The number typed at the last prompt; every call asks again with gsPhoneNo as default.
    const QString& lastNumber() const { return number_; }

private:
    // The steps of DialModem.
    void initialiseModem(CommPort& port);
    bool askNumber();
    bool redial(CommPort& port, int& n, int redials, QByteArray& reply, const QString& shownNumber);
    void hangUp(CommPort& port);
    QString number_;
    bool dtrKept_ = false; // the DTR setting the hang-up pulse puts back

};

} // namespace vz
