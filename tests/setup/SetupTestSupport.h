#pragma once

// What the set-up screen tests share: the Info screen's rows (menu 10) as the memory map of a
// level transmitter defines them, a unit image with identity and sensor blocks, and main-window
// hooks that identify the unit from its image and record what the screen asked of them.

#include "ParameterLineFixture.h"
#include "screens/setup/SetupLogic.h"
#include "screens/setup/SetupServices.h"

#include <QApplication>
#include <QStringList>

#include <memory>

namespace vz::test {

inline void defineInfoRows()
{
    defineRow(kMenuInfo, 0, {"Serial No", 1, 1});
    defineRow(kMenuInfo, 1, {"Type Word", 3, 2});
    defineRow(kMenuInfo, 2, {"Software", 4, 3, 0, 100, 0, 655.35, "0.00"});
    defineRow(kMenuInfo, 3, {"Device ID", 7, 4, 0, 1, 1, 255});
    defineRow(kMenuInfo, 4, {"Tx Serial", 250, 401});
    defineRow(kMenuInfo, 5, {"Frequency", 251, 402, 0, 1, 0, 1000});
    defineRow(kMenuInfo, 6, {"Tx Software", 252, 403, 0, 100, 0, 655.35, "0.00"});
    defineRow(kMenuInfo, 7, {"Tx ID", 253, 404, 0, 1, 0, 255});
    for (int r = 8; r <= 11; ++r)
        defineRow(kMenuInfo, r, {"Tx2", 0, 401 + (r - 8)});
}

// A model-0 transmitter at `version` with brand byte 0x02 in register 0 and 0x01 in register 1
// (the brand code is the high byte of the first register read), a sensor block and kind 1.
inline sim::RegisterImage infoImage(quint16 version, quint16 model = 0)
{
    sim::RegisterImage image = transmitterImage(version);
    image.setValue(0, 0x0200);
    image.setValue(RegSerialNo, 0x0100 + 77);  // 333
    image.setValue(2, 0x0001);
    image.setValue(4, 1);
    image.setValue(RegModelCode, model);
    image.setValue(401, 5551);
    image.setValue(402, 42);
    image.setValue(403, 250);
    image.setValue(404, 9);
    image.setValue(405, 1);
    image.setValue(103, 1);
    image.setValue(74, 9);
    image.setValue(75, 0);
    return image;
}

// A set-up screen made, shown as the active window, and settled.
template <typename Screen>
std::unique_ptr<Screen> openScreen()
{
    auto screen = std::make_unique<Screen>();
    screen->show();
    QApplication::setActiveWindow(screen.get());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    return screen;
}

class RecordingHooks : public SetupShellHooks {
public:
    int16_t readAmpModel(int32_t) override
    {
        ++identifications;
        if (fail)
            return -1;
        shell().identity.ModelCode = model;
        shell().identity.SoftVersion = version;
        return 0;
    }
    void setSetupEntriesEnabled(bool enabled) override { setupEntries.append(enabled); }
    void setMainEnabled(bool enabled) override { mainEnabled.append(enabled); }
    void setDeviceIdText(const QString& text) override { deviceText = text; }
    QString deviceIdText() const override { return QStringLiteral("01"); }
    void setSensorNo(int32_t sensorNo) override { sensorShown.append(sensorNo); }
    void unloadQuickStart() override { calls << QStringLiteral("unloadQuickStart"); }
    void unloadCorvSetup() override { calls << QStringLiteral("unloadCorvSetup"); }
    void quickStartReRead(int row) override { calls << QStringLiteral("quickStartReRead %1").arg(row); }
    void setQuickStartRowText(int row, const QString& text) override
    {
        calls << QStringLiteral("setQuickStartRowText %1 %2").arg(row).arg(text);
    }

    bool fail = false;
    int32_t model = 0;
    float version = 580;
    int identifications = 0;
    QList<bool> setupEntries;
    QList<bool> mainEnabled;
    QString deviceText;
    QList<int32_t> sensorShown;
    QStringList calls;
};

using ScopedHooks = Installed<SetupShellHooks, RecordingHooks>;

}  // namespace vz::test
