#include "benchmeter.h"

#include <QRegularExpression>

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace vz::sim {

namespace {

const QByteArray kPrompt = QByteArrayLiteral("=>\r\n");
const QByteArray kErrorPrompt = QByteArrayLiteral("?>\r\n");
constexpr double kStepAmperes = 0.00001;
constexpr int kSteps = 5;

} // namespace

BenchMeterFrontEnd::BenchMeterFrontEnd(QObject *parent)
    : QObject(parent)
{
}

BenchMeterFrontEnd::~BenchMeterFrontEnd()
{
    close();
}

bool BenchMeterFrontEnd::open(QString *error, const QString &link)
{
    close();
    if (!m_pty.open(error, link))
        return false;
    m_readable = std::make_unique<QSocketNotifier>(m_pty.master, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &BenchMeterFrontEnd::readMaster);
    return true;
}

void BenchMeterFrontEnd::close()
{
    m_readable.reset();
    m_pty.close();
    m_buffer.clear();
}

int BenchMeterFrontEnd::lineSpeed() const
{
    termios t{};
    if (m_pty.master < 0 || ::tcgetattr(m_pty.master, &t) != 0)
        return 0;
    switch (::cfgetispeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

void BenchMeterFrontEnd::readMaster()
{
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(m_pty.master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        m_buffer.append(chunk, int(n));
    }
    qsizetype end;
    while ((end = m_buffer.indexOf('\r')) >= 0) {
        const QString line = QString::fromLatin1(m_buffer.left(end)).remove(QLatin1Char('\n')).trimmed();
        m_buffer.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        const int speed = lineSpeed();
        m_received.append(QStringLiteral("%1 @%2").arg(line).arg(speed));
        if (m_silent || speed != Speed)
            continue;
        const QByteArray reply = answer(line);
        if (::write(m_pty.master, reply.constData(), size_t(reply.size())) < 0)
            continue;
    }
    // A line never ended by CR does not grow without bound.
    if (m_buffer.size() > 256)
        m_buffer.clear();
}

QByteArray BenchMeterFrontEnd::reading()
{
    const double value = m_current + kStepAmperes * (m_readings++ % kSteps);
    return QString::asprintf("%+.4E\r\n", value).toLatin1();
}

QByteArray BenchMeterFrontEnd::answer(const QString &line)
{
    const QString upper = line.toUpper();
    static const QRegularExpression rateSet(QStringLiteral("^RATE\\s+([SMF])$"));
    static const QRegularExpression rangeSet(QStringLiteral("^RANGE\\s+([1-6])$"));
    QRegularExpressionMatch m;
    if (upper == QLatin1String("ADC") || upper == QLatin1String("FIXED"))
        return kPrompt;
    if ((m = rateSet.match(upper)).hasMatch()) {
        m_rate = m.captured(1);
        return kPrompt;
    }
    if ((m = rangeSet.match(upper)).hasMatch()) {
        m_range = m.captured(1).toInt();
        return kPrompt;
    }
    if (upper == QLatin1String("RATE?"))
        return m_rate.toLatin1() + "\r\n" + kPrompt;
    if (upper == QLatin1String("RANGE1?"))
        return QByteArray::number(m_range) + "\r\n" + kPrompt;
    if (upper == QLatin1String("MEAS1?") || upper == QLatin1String("VAL1?"))
        return reading() + kPrompt;
    return kErrorPrompt;
}

} // namespace vz::sim
