#pragma once

// A plain C Modbus TCP client (libmodbus) for protocol_bench's baseline: the same read against
// the same simulator, through a library that does nothing but the exchange. Built only when
// pkg-config finds libmodbus; otherwise available() is false and the bench says the baseline is
// missing. The program itself never uses it.

#include <QString>

#include <cstdint>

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

    // Function 3: reads count registers from unit at address. True for a valid reply.
    bool readRegisters(int unit, int address, int count);

    QString errorText() const { return error_; }

private:
    void* ctx_ = nullptr;  // modbus_t
    QString error_;
    uint16_t registers_[125] = {};
};

}  // namespace vz::bench
