#pragma once

// The firmware-programming commands of the main window's "Flash" menu: "Transmitter" and
// "Transducer" program the amplifier or the sensor of the connected unit; "CBFile" and "IBFile"
// build a programming file from a text image. Installed for the program's life.

#include "shell/LaterServices.h"

namespace vz::flash {

class FlashService final : public FirmwareProgramming {
public:
    FlashService();
    ~FlashService() override;
    FlashService(const FlashService&) = delete;
    FlashService& operator=(const FlashService&) = delete;

    void FlashTransmitter() override;  // FlashProgramming.h
    void FlashSensor() override;
    // The question, the image chosen through the open-file dialog, the build and its result box.
    void buildProgrammingFile(bool blTransmitter) override;

private:
    FirmwareProgramming* previous_ = nullptr;
};

}  // namespace vz::flash
