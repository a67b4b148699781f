#include "LibmodbusClient.h"

#if VZ_HAVE_LIBMODBUS
#include <modbus.h>

#include <cerrno>
#endif

namespace vz::bench {

#if VZ_HAVE_LIBMODBUS

namespace {

modbus_t* context(void* ctx)
{
    return static_cast<modbus_t*>(ctx);
}

}  // namespace

LibmodbusClient::LibmodbusClient() = default;

LibmodbusClient::~LibmodbusClient()
{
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
    modbus_set_response_timeout(context(ctx_), 0, 100000);
    if (modbus_connect(context(ctx_)) != 0) {
        error_ = QString::fromLocal8Bit(modbus_strerror(errno));
        return false;
    }
    return true;
}

bool LibmodbusClient::readRegisters(int unit, int address, int count)
{
    if (!ctx_ || count < 1 || count > 125)
        return false;
    modbus_set_slave(context(ctx_), unit);
    return modbus_read_registers(context(ctx_), address, count, registers_) == count;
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
    error_ = QStringLiteral("built without libmodbus");
    return false;
}

bool LibmodbusClient::readRegisters(int, int, int)
{
    return false;
}

#endif

}  // namespace vz::bench
