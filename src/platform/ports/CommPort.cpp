#include "platform/ports/CommPort.h"

#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vz {

namespace {

constexpr qint32 maxBaudRate = 4'000'000;
// Device numbers of the Unix98 pty slaves (/dev/pts/N).
constexpr unsigned int unix98PtySlaveFirstMajor = 136;
constexpr unsigned int unix98PtySlaveLastMajor = 143;

// Counts calls into QSerialPort whose errors the caller reports itself.
class InCall {
public:
    explicit InCall(int& depth) : depth_(depth) { ++depth_; }
    ~InCall() { --depth_; }
    InCall(const InCall&) = delete;
    InCall& operator=(const InCall&) = delete;

private:
    int& depth_;
};

}  // namespace

std::optional<CommPort::Settings> CommPort::parseSettings(const QString& text, QString* error)
{
    auto bad = [&](const QString& why) -> std::optional<Settings> {
        if (error)
            *error = QStringLiteral("Port settings \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    const QStringList fields = text.split(u',');
    if (fields.size() != 4)
        return bad(QStringLiteral("expected speed, parity, data bits and stop bits, as in \"19200,N,8,1\"."));

    Settings s;
    bool ok = false;
    const QString speed = fields[0].trimmed();
    s.baudRate = speed.toInt(&ok);
    if (!ok || s.baudRate <= 0 || s.baudRate > maxBaudRate)
        return bad(QStringLiteral("the speed \"%1\" is not a number of bits per second from 1 to %2.")
                       .arg(speed)
                       .arg(maxBaudRate));

    const QString parity = fields[1].trimmed().toUpper();
    if (parity == u"N")
        s.parity = QSerialPort::NoParity;
    else if (parity == u"E")
        s.parity = QSerialPort::EvenParity;
    else if (parity == u"O")
        s.parity = QSerialPort::OddParity;
    else if (parity == u"M")
        s.parity = QSerialPort::MarkParity;
    else if (parity == u"S")
        s.parity = QSerialPort::SpaceParity;
    else
        return bad(QStringLiteral("the parity \"%1\" is not N, E, O, M or S.").arg(fields[1].trimmed()));

    const QString data = fields[2].trimmed();
    const int dataBits = data.toInt(&ok);
    if (!ok || dataBits < 5 || dataBits > 8)
        return bad(QStringLiteral("the data bits \"%1\" are not 5, 6, 7 or 8.").arg(data));
    s.dataBits = static_cast<QSerialPort::DataBits>(dataBits);

    const QString stop = fields[3].trimmed();
    if (stop == u"1")
        s.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5" && dataBits == 5)
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"1.5")
        return bad(QStringLiteral("1.5 stop bits go only with 5 data bits."));
    else if (stop == u"2")
        s.stopBits = QSerialPort::TwoStop;
    else
        return bad(QStringLiteral("the stop bits \"%1\" are not 1, 1.5 or 2.").arg(stop));
    return s;
}

CommPort::CommPort(QObject* parent)
    : QObject(parent)
    , settingsText_(QStringLiteral("9600,N,8,1"))
{
    connect(&port_, &QSerialPort::readyRead, this, &CommPort::dataArrived);
    connect(&port_, &QSerialPort::errorOccurred, this, &CommPort::onPortError);
}

CommPort::~CommPort()
{
    InCall guard(inCall_);
    port_.close();
}

bool CommPort::fail(int code, const QString& text)
{
    lastError_ = code;
    lastErrorText_ = text;
    emit errorOccurred(code, text);
    return false;
}

void CommPort::setPortName(const QString& name)
{
    name_ = name.trimmed();
}

bool CommPort::setSettings(const QString& text)
{
    QString why;
    const std::optional<Settings> parsed = parseSettings(text, &why);
    if (!parsed)
        return fail(BadSettings, why);
    QString reason;
    if (isOpen() && !applySettings(*parsed, &reason)) {
        applySettings(settings_);
        return fail(SettingsRefused,
                    QStringLiteral("Serial port %1 refused the settings \"%2\": %3").arg(name_, text, reason));
    }
    settings_ = *parsed;
    settingsText_ = text;
    return true;
}

bool CommPort::applySettings(const Settings& s, QString* reason)
{
    InCall guard(inCall_);
    // A pseudo-terminal carries bytes, not bits on a line: its driver keeps 8 data bits and no
    // parity whatever is asked, so those two are not applied there.
    const bool framing = isPseudoTerminal() || (port_.setDataBits(s.dataBits) && port_.setParity(s.parity));
    // termios has no 1.5 stop bits; with 5 data bits a UART sends 1.5 when asked for 2.
    const QSerialPort::StopBits stopBits = s.stopBits == QSerialPort::OneAndHalfStop ? QSerialPort::TwoStop : s.stopBits;
    const bool ok = framing && port_.setBaudRate(s.baudRate) && port_.setStopBits(stopBits)
                    && port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok && reason)
        *reason = port_.errorString();
    port_.clearError();
    return ok;
}

bool CommPort::isPseudoTerminal() const
{
    struct stat st {};
    if (port_.handle() < 0 || ::fstat(port_.handle(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned int deviceMajor = major(st.st_rdev);
    return deviceMajor >= unix98PtySlaveFirstMajor && deviceMajor <= unix98PtySlaveLastMajor;
}

bool CommPort::open()
{
    if (isOpen())
        return true;
    if (name_.isEmpty())
        return fail(PortNotFound, QStringLiteral("No serial port has been chosen."));
    // Checked first: Qt takes a lock file named after the port before it looks for the
    // device, so a missing port could otherwise be reported as busy.
    const QString path = name_.contains(u'/') ? name_ : QStringLiteral("/dev/") + name_;
    if (!QFileInfo::exists(path))
        return fail(PortNotFound, QStringLiteral("Serial port %1 does not exist.").arg(name_));

    QSerialPort::SerialPortError error = QSerialPort::NoError;
    QString reason;
    {
        InCall guard(inCall_);
        port_.setPortName(name_);
        if (!port_.open(QIODevice::ReadWrite)) {
            error = port_.error();
            reason = port_.errorString();
            port_.clearError();
        }
    }
    switch (error) {
    case QSerialPort::NoError:
        break;
    case QSerialPort::DeviceNotFoundError:
        return fail(PortNotFound, QStringLiteral("Serial port %1 does not exist.").arg(name_));
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        return fail(PortUnavailable,
                    QStringLiteral("Serial port %1 cannot be opened: %2 (no permission, or the port is in "
                                   "use by another program).")
                        .arg(name_, reason));
    default:
        return fail(PortUnavailable, QStringLiteral("Serial port %1 cannot be opened: %2").arg(name_, reason));
    }

    QString why;
    if (!applySettings(settings_, &why)) {
        close();
        return fail(SettingsRefused,
                    QStringLiteral("Serial port %1 refused the settings \"%2\": %3").arg(name_, settingsText_, why));
    }
    // Lines chosen while closed; a port without modem lines still carries data, so this
    // reports but does not fail the open.
    if (rts_)
        applyLine(true, *rts_);
    if (dtr_)
        applyLine(false, *dtr_);
    return true;
}

void CommPort::close()
{
    InCall guard(inCall_);
    port_.close();
    port_.clearError();
}

bool CommPort::isOpen() const
{
    return port_.isOpen();
}

bool CommPort::output(const QByteArray& data)
{
    if (!isOpen())
        return fail(PortNotOpen, QStringLiteral("Serial port %1 is not open.").arg(name_));
    // The bytes go to the driver at once when it takes them whole, which it does for a frame
    // while nothing of an earlier one waits. QSerialPort's own write would switch its
    // write-ready notifier on and off around every frame, and each switch wakes the event
    // dispatcher: two wake-up writes, two reads of them and a poll more per exchange.
    qsizetype sent = 0;
    if (port_.bytesToWrite() == 0) {
        while (sent < data.size()) {
            const ssize_t n = ::write(port_.handle(), data.constData() + sent, size_t(data.size() - sent));
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                const QString reason = QString::fromLocal8Bit(std::strerror(errno));
                close();
                return fail(PortFailed, QStringLiteral("Serial port %1 failed and was closed: %2").arg(name_, reason));
            }
            break;  // the driver's buffer is full: the rest goes through QSerialPort
        }
    }
    if (sent == data.size())
        return true;
    const QByteArray rest = data.mid(sent);
    if (port_.write(rest) != rest.size())
        return fail(PortFailed, QStringLiteral("Serial port %1 did not take the data: %2").arg(name_, port_.errorString()));
    port_.flush();
    return isOpen();  // a write that found the port gone has closed it and reported PortFailed
}

QByteArray CommPort::input()
{
    return isOpen() ? port_.readAll() : QByteArray();
}

int CommPort::inBufferCount() const
{
    return isOpen() ? int(port_.bytesAvailable()) : 0;
}

bool CommPort::setRTSEnable(bool on)
{
    rts_ = on;
    return !isOpen() || applyLine(true, on);
}

bool CommPort::setDTREnable(bool on)
{
    dtr_ = on;
    return !isOpen() || applyLine(false, on);
}

bool CommPort::applyLine(bool rts, bool on)
{
    bool ok = false;
    QString reason;
    {
        InCall guard(inCall_);
        ok = rts ? port_.setRequestToSend(on) : port_.setDataTerminalReady(on);
        if (!ok)
            reason = port_.errorString();
        port_.clearError();
    }
    if (ok)
        return true;
    return fail(SettingsRefused, QStringLiteral("Serial port %1 cannot set its %2 line: %3")
                                     .arg(name_, rts ? QStringLiteral("RTS") : QStringLiteral("DTR"), reason));
}

void CommPort::onPortError(QSerialPort::SerialPortError error)
{
    if (inCall_ > 0 || error == QSerialPort::NoError)
        return;
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::UnknownError: {
        const QString reason = port_.errorString();
        if (!isOpen())
            return;  // reported already when the port went away
        close();
        fail(PortFailed,
             QStringLiteral("Serial port %1 failed and was closed: %2").arg(name_, reason));
        return;
    }
    default:
        port_.clearError();
        return;
    }
}

}  // namespace vz
