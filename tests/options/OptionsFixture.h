#pragma once

// What the Options dialog's tests share: the main window's logic loaded from the test's
// settings (a view without widgets, the connection manager on it), the simulator, the serial
// ports the dialog finds (pseudo-terminals the test chooses, never the machine's own ports),
// and the dialog's logic opened and closed as the window does.

#include "LinkFixture.h"

#include "dialupmodem.h"
#include "options/PropertiesLogic.h"
#include "platform/ports/SerialPortList.h"
#include "PtyPair.h"

#include <QMap>
#include <QSettings>

namespace vz::test {

class OptionsFixture : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        previousPorts_ = SerialPortList::setProvider([this] { return ports; });
        QString error;
        ASSERT_TRUE(silent.isValid());
        ASSERT_TRUE(line.open(&error)) << error.toStdString();
        ASSERT_TRUE(modem.open(&error)) << error.toStdString();
        sim.bus().addUnit(1, modelImage(0));
        // A stalled process stops the simulator too: a reply wait goes on while the instrument's
        // line or the modem still holds a request or its answer.
        clock.setPeerBusy([this] { return line.isBusy() || modem.isBusy(); });
        // Modbus TCP unless a test says otherwise: a type without a port scan at opening.
        saveProperty("CommType", "2");
    }
    // The settings of a direct connection to the simulator's serial line.
    void useLine(int commType = 0)
    {
        saveProperty("CommType", QString::number(commType));
        saveProperty("CommPortName", line.slavePath());
        saveProperty("Settings", commType == 4 ? "1200,o,8,1" : "19200,n,8,1");
    }
    void TearDown() override
    {
        dialog.reset();
        if (main && main->MSComm1().isOpen())
            main->MSComm1().close();
        SerialPortList::setProvider(previousPorts_);
        LinkFixture::TearDown();
    }

    // The dialog's Load on the loaded main window.
    PropertiesLogic& openDialog()
    {
        dialog = std::make_unique<PropertiesLogic>(*main);
        dialog->Form_Load();
        return *dialog;
    }
    // Closing it (OK or the close box): the Unload.
    void closeDialog()
    {
        dialog->Form_Unload();
        dialog.reset();
    }
    PropertiesForm& form() { return dialog->form(); }

    // A new run of the program on the same settings: fresh state, the main window loaded again.
    void restart()
    {
        dialog.reset();
        manager.reset();
        main.reset();
        resetShellStates();
        shell().gsBaseDir = folders.start;
        load();
    }

    // Every key of section "Properties" with its text.
    QMap<QString, QString> properties() const
    {
        QSettings ini(settingsPath, QSettings::IniFormat);
        ini.beginGroup("Properties");
        QMap<QString, QString> map;
        for (const QString& key : ini.childKeys())
            map.insert(key, ini.value(key).toString());
        return map;
    }
    void saveProperties(const QMap<QString, QString>& map)
    {
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ASSERT_TRUE(settings.save("Properties", it.key(), it.value()));
    }

    QStringList ports;       // the machine's serial ports, as the dialog finds them
    PtyPair silent;          // a port where nothing answers
    sim::PtyFrontEnd line{sim};             // the simulator's serial line (an instrument)
    sim::DialUpModemFrontEnd modem{sim};    // the simulator's dial-up modem
    std::unique_ptr<PropertiesLogic> dialog;

private:
    SerialPortList::Provider previousPorts_;
};

} // namespace vz::test
