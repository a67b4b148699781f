/*
 * Plays a bench meter that is driven by text commands over a pseudo-terminal. Once open() has set
 * up the terminal, a notifier on its master side calls readMaster(), which buffers the bytes, logs
 * each finished command and writes back what answer() returns. Rate, range and the reading counter
 * belong to the object, so they outlast close() and a later open().
 */
#include "benchmeter.h"

#include <QRegularExpression>

#include <cerrno>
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
    // The notifier goes first, so that it never watches a descriptor already closed.
    m_readable.reset();
    m_pty.close();
    m_buffer.clear();
}

void BenchMeterFrontEnd::readMaster()
{
    ReadAvailable(m_pty.master, m_buffer);
    for (const QString &line : TakeCommandLines(m_buffer)) {
        const int speed = TerminalSpeed(m_pty.master);
        m_received.append(QStringLiteral("%1 @%2").arg(line).arg(speed));
        // A command at the wrong speed stays in the log but gets no reply.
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
    // Readings climb in five steps and start over: a current of 0.004 gives +4.0000E-03,
    // +4.0100E-03 up to +4.0400E-03, then +4.0000E-03 again.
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
    // Out-of-range settings end here too: RANGE 7 matches no pattern, so m_range keeps its value.
    return kErrorPrompt;
}

} // namespace vz::sim
