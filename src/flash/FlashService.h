#pragma once

// The firmware-programming commands of the main window's "Flash" menu: "CBFile" and "IBFile"
// build a programming file from a text image. Installed for the program's life; programming a
// transmitter or a sensor is not built yet and says so.

#include "shell/LaterServices.h"

namespace vz::flash {

class FlashService final : public FirmwareProgramming {
public:
    FlashService();
    ~FlashService() override;
    FlashService(const FlashService&) = delete;
    FlashService& operator=(const FlashService&) = delete;

    void FlashTransmitter() override;
    void FlashSensor() override;
    // The question, the image chosen through the open-file dialog, the build and its result box.
    void buildProgrammingFile(bool blTransmitter) override;

private:
    FirmwareProgramming* previous_ = nullptr;
};

}  // namespace vz::flash
