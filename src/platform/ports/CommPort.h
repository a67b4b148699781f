#pragma once

// A serial port used the way the old program used its Comm control: a port name, a settings
// text, open and close, output of a frame, binary input that empties the buffer, the input
// count, the RTS and DTR lines, and error events.
//
// On a pseudo-terminal (the simulator's port) parity and data bits have no meaning and are not
// applied; speed and stop bits are.
//
// Port names are system names: "ttyUSB0" (taken as /dev/ttyUSB0) or a full path "/dev/pts/3".
// Input and the input count cover the bytes the event loop has taken from the driver, so a
// caller waits with events running (waitUntil woken by dataArrived) before it reads.
//
// Every failure sets lastError()/lastErrorText() and emits errorOccurred(code, text); calls that
// fail also return false. Codes are the old control's numbers, so ported handlers test the same
// values. When the open port fails or vanishes (cable pulled, pty closed), the port is closed
// first and then PortFailed is emitted; the object stays usable and can be opened again.

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <optional>

namespace vz {

class CommPort : public QObject {
    Q_OBJECT
public:
    enum Code : int {
        NoError = 0,
        BadSettings = 380,       // the settings text is not understood
        PortFailed = 1011,       // the open port failed or vanished; it has been closed
        PortNotFound = 8002,     // no such port, or no port name set
        PortUnavailable = 8010,  // no permission, or the port is in use
        PortNotOpen = 8012,      // output on a closed port
        SettingsRefused = 8015,  // the driver refused the settings or a line change
    };

    struct Settings {
        qint32 baudRate = 9600;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    };

    // Parses "speed,parity,data bits,stop bits", e.g. "19200,N,8,1": parity N, E, O, M or S;
    // data bits 5 to 8; stop bits 1, 2, or 1.5 with 5 data bits. On a bad text returns nothing and, when error
    // is given, says what is wrong.
    static std::optional<Settings> parseSettings(const QString& text, QString* error = nullptr);

    explicit CommPort(QObject* parent = nullptr);
    ~CommPort() override;

    void setPortName(const QString& name);  // takes effect at the next open
    QString portName() const { return name_; }

    // Sets the settings text ("9600,N,8,1" until set); applied at once when the port is open.
    // A bad text, or one the driver refuses, leaves the previous settings in force.
    bool setSettings(const QString& text);
    QString settings() const { return settingsText_; }

    bool open();  // true when open (also when it already was)
    void close();
    bool isOpen() const;

    bool output(const QByteArray& data);  // writes the frame to the driver; what it cannot take goes through QSerialPort
    QByteArray input();                   // all received bytes; empties the buffer
    int inBufferCount() const;

    // The modem control lines; a line set while closed is applied at the next open. Some
    // ports (a pty, for one) have no such lines: then false with SettingsRefused.
    bool setRTSEnable(bool on);
    bool setDTREnable(bool on);

    int lastError() const { return lastError_; }
    QString lastErrorText() const { return lastErrorText_; }

signals:
    void errorOccurred(int code, const QString& text);
    void dataArrived();

private:
    bool fail(int code, const QString& text);
    bool applySettings(const Settings& s, QString* reason = nullptr);
    bool applyLine(bool rts, bool on);
    bool isPseudoTerminal() const;
    void onPortError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QString name_;
    QString settingsText_;
    Settings settings_;
    std::optional<bool> rts_;
    std::optional<bool> dtr_;
    int lastError_ = NoError;
    QString lastErrorText_;
    int inCall_ = 0;  // while > 0, errors the port raises are reported by the call itself
};

}  // namespace vz
