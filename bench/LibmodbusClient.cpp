#include "LibmodbusClient.h"

#if VZ_HAVE_LIBMODBUS
#include <modbus.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

namespace vz::bench {

#if VZ_HAVE_LIBMODBUS

namespace {

// The header holds the context as void*, so that its users need no modbus.h; the type comes back
// here.
modbus_t* context(void* ctx)
{
    return static_cast<modbus_t*>(ctx);
}

// CRC-16/MODBUS of a reply, as libmodbus checks it; the baseline keeps its own rather than the
// program's, so the two cannot agree on a wrong check.
uint16_t crc16(const char* bytes, qsizetype n)
{
    uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < n; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended into the upper half of
        // the CRC.
        crc ^= uint8_t(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Writes all of bytes to fd, waiting while the line's buffer is full.
bool writeAll(int fd, const char* bytes, qsizetype n)
{
    while (n > 0) {
        // A write may take only part of the bytes; the pointer and the count move on by what was
        // taken, and the loop sends the rest.
        const ssize_t done = ::write(fd, bytes, size_t(n));
        if (done > 0) {
            bytes += done;
            n -= done;
        } else if (done < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The result of poll is not needed: ready or not, the loop tries the write again, and
            // a real error shows there.
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

LibmodbusClient::LibmodbusClient() = default;

LibmodbusClient::~LibmodbusClient()
{
    // Also reached after a failed connect, which leaves its context in ctx_. Closing needs the
    // context, so it is freed last.
    if (ctx_) {
        modbus_close(context(ctx_));
        modbus_free(context(ctx_));
    }
}

bool LibmodbusClient::available()
{
    return true;
}

bool LibmodbusClient::connectTo(const QString& announced)
{
    const QByteArray host = announced.section(QLatin1Char(':'), 0, 0).toLatin1();
    const int port = announced.section(QLatin1Char(':'), 1).toInt();
    ctx_ = modbus_new_tcp(host.constData(), port);
    if (!ctx_) {
        error_ = QString::fromLocal8Bit(modbus_strerror(errno));
        return false;
    }
    // 0 s and 100000 µs, set before connecting because libmodbus limits the TCP connect by this
    // time-out as well.
    modbus_set_response_timeout(context(ctx_), 0, 100000);
    if (modbus_connect(context(ctx_)) != 0) {
        error_ = QString::fromLocal8Bit(modbus_strerror(errno));
        return false;
    }
    return true;
}

bool LibmodbusClient::openSerial(const QString& path, int baud)
{
    ctx_ = modbus_new_rtu(path.toLocal8Bit().constData(), baud, 'N', 8, 1);
    if (!ctx_) {
        error_ = QString::fromLocal8Bit(modbus_strerror(errno));
        return false;
    }
    if (modbus_connect(context(ctx_)) != 0) {
        error_ = path + QStringLiteral(": ") + QString::fromLocal8Bit(modbus_strerror(errno));
        return false;
    }
    return true;
}

void LibmodbusClient::setReplyTimeoutMs(int ms)
{
    // libmodbus takes whole seconds and the remaining microseconds apart: 1250 ms becomes 1 and
    // 250000.
    if (ctx_)
        modbus_set_response_timeout(context(ctx_), uint32_t(ms / 1000), uint32_t(ms % 1000) * 1000);
}

void LibmodbusClient::setByteTimeoutMs(int ms)
{
    if (ctx_)
        modbus_set_byte_timeout(context(ctx_), uint32_t(ms / 1000), uint32_t(ms % 1000) * 1000);
}

void LibmodbusClient::flush()
{
    if (ctx_)
        modbus_flush(context(ctx_));
}

bool LibmodbusClient::readRegisters(int unit, int address, int count)
{
    // 125 is both the protocol's limit for one read and the size of registers_, which libmodbus
    // fills without knowing its length.
    if (!ctx_ || count < 1 || count > 125)
        return false;
    modbus_set_slave(context(ctx_), unit);
    // libmodbus returns the number of registers read, or -1 on an error or time-out, so only the
    // full count passes.
    return modbus_read_registers(context(ctx_), address, count, registers_) == count;
}

bool LibmodbusClient::writeRegister(int unit, int address, uint16_t value)
{
    if (!ctx_)
        return false;
    modbus_set_slave(context(ctx_), unit);
    return modbus_write_register(context(ctx_), address, value) == 1;
}

bool LibmodbusClient::writeRegisters(int unit, int address, const std::vector<uint16_t>& values)
{
    // 123 registers are the most one function 16 request can carry; an empty list has nothing to
    // send.
    if (!ctx_ || values.empty() || values.size() > 123)
        return false;
    modbus_set_slave(context(ctx_), unit);
    return modbus_write_registers(context(ctx_), address, int(values.size()), values.data()) == int(values.size());
}

// libmodbus sends a frame of its own making up to its longest request (unit, function and 252
// bytes; it adds the same CRC); a longer one (a programming record) goes out on its line as it
// is. Its confirmation reader knows the lengths of the standard functions only, so the reply is
// read here to its known length: the first byte within the reply time-out, the next ones each
// within libmodbus's byte time-out, as its own reader does.
bool LibmodbusClient::exchangeRaw(const QByteArray& frame, int replyBytes)
{
    // The shortest frame is unit, function and the two CRC bytes; the body length below relies on
    // it.
    if (!ctx_ || frame.size() < 4)
        return false;
    modbus_t* ctx = context(ctx_);
    const int fd = modbus_get_socket(ctx);
    const qsizetype body = frame.size() - 2;
    // The CRC is left off because libmodbus appends it, and on an RTU line the count it returns
    // includes it: a frame of 8 bytes goes in as 6 and must come back as 8.
    const bool sent = body <= MODBUS_MAX_PDU_LENGTH + 1
                          ? modbus_send_raw_request(ctx, reinterpret_cast<const uint8_t*>(frame.constData()), int(body)) == frame.size()
                          : writeAll(fd, frame.constData(), frame.size());
    if (!sent)
        return false;

    uint32_t sec = 0;
    uint32_t usec = 0;
    modbus_get_response_timeout(ctx, &sec, &usec);
    int waitMs = int(sec * 1000 + usec / 1000);
    modbus_get_byte_timeout(ctx, &sec, &usec);
    const int byteMs = int(sec * 1000 + usec / 1000);
    QByteArray reply;
    char buffer[1024];
    while (reply.size() < replyBytes) {
        QElapsedTimer clock;
        clock.start();
        pollfd p{fd, POLLIN, 0};
        // Held at 0 or more, since a negative time-out would make poll wait without end; waitMs
        // can fall below 0 when interruptions use it up.
        const int ready = ::poll(&p, 1, std::max(0, waitMs));
        if (ready < 0 && errno == EINTR) {
            waitMs -= int(clock.elapsed());
            continue;
        }
        if (ready <= 0)
            return false;
        // Asks for no more than the reply still lacks, so surplus bytes stay on the line until
        // flush() or the next read.
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qsizetype>(qsizetype(sizeof buffer), replyBytes - reply.size())));
        if (n <= 0)
            return false;
        reply.append(buffer, n);
        // From here on the limit is on the gap between reads, not on the whole reply.
        waitMs = byteMs;
    }
    // The CRC covers all but the last two bytes and arrives low byte first: 0x1234 ends the reply
    // as 34 12. For a replyBytes of 0 the length is -2, the CRC loop does not run, and the size
    // test rejects the reply before it is indexed.
    const uint16_t crc = crc16(reply.constData(), reply.size() - 2);
    return reply.size() >= 4 && reply[0] == frame[0] && uint8_t(reply[reply.size() - 2]) == (crc & 0xFF)
           && uint8_t(reply[reply.size() - 1]) == (crc >> 8);
}

#else

LibmodbusClient::LibmodbusClient() = default;
LibmodbusClient::~LibmodbusClient() = default;

bool LibmodbusClient::available()
{
    return false;
}

bool LibmodbusClient::connectTo(const QString&)
{
    // Kept for errorText(), so that a caller which did not ask available() still learns why it
    // failed.
    error_ = QStringLiteral("built without libmodbus");
    return false;
}

bool LibmodbusClient::openSerial(const QString&, int)
{
    error_ = QStringLiteral("built without libmodbus");
    return false;
}

void LibmodbusClient::setReplyTimeoutMs(int) {}
void LibmodbusClient::setByteTimeoutMs(int) {}
void LibmodbusClient::flush() {}

bool LibmodbusClient::readRegisters(int, int, int)
{
    return false;
}

bool LibmodbusClient::writeRegister(int, int, uint16_t)
{
    return false;
}

bool LibmodbusClient::writeRegisters(int, int, const std::vector<uint16_t>&)
{
    return false;
}

bool LibmodbusClient::exchangeRaw(const QByteArray&, int)
{
    // False as for a missing reply; nothing was sent.
    return false;
}

#endif

}  // namespace vz::bench
