#pragma once

// A plain C Modbus client (libmodbus) for the benches' baseline: the same work against the same
// simulator, through a library that does nothing but the exchange. Over TCP for protocol_bench,
// over RTU on the simulator's pty for the serial benches. Built only when pkg-config finds
// libmodbus; otherwise available() is false and the bench says the baseline is missing. The
// program itself never uses it.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace vz::bench {

class LibmodbusClient {
public:
    LibmodbusClient();
    ~LibmodbusClient();
    LibmodbusClient(const LibmodbusClient&) = delete;
    LibmodbusClient& operator=(const LibmodbusClient&) = delete;

    // Whether this bench was built with libmodbus.
    static bool available();

    // Connects to the simulator at the address it announced ("127.0.0.1:PORT"), with a 100 ms
    // reply time-out as the program has. False with errorText() when it cannot.
    bool connectTo(const QString& announced);
    // Opens the serial line at `path` (the pty devsim announced) at `baud`, 8N1, RTU. The reply
    // time-out is set per exchange with setReplyTimeoutMs. False with errorText() when it cannot.
    bool openSerial(const QString& path, int baud);

    // How long an exchange waits for the first byte of its reply.
    void setReplyTimeoutMs(int ms);
    // How long it waits for each further byte (libmodbus's default: 500 ms).
    void setByteTimeoutMs(int ms);

    // Function 3: reads count registers from unit at address. True for a valid reply.
    bool readRegisters(int unit, int address, int count);
    // Function 6: writes value to the register at address. True for a valid reply.
    bool writeRegister(int unit, int address, uint16_t value);
    // Function 16: writes values from address on. True for a valid reply.
    bool writeRegisters(int unit, int address, const std::vector<uint16_t>& values);
    // A frame that is no standard function (CRC included), sent as it is on the line; its reply
    // read to replyBytes within the reply time-out. True when a reply of that length with a valid
    // CRC came.
    bool exchangeRaw(const QByteArray& frame, int replyBytes);

    // Throws away what the line holds (a reply that came too late for its exchange).
    void flush();

    QString errorText() const { return error_; }

private:
    void* ctx_ = nullptr;  // modbus_t
    QString error_;
    uint16_t registers_[125] = {};
};

}  // namespace vz::bench
