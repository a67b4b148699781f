/*
 * Answers the main window's firmware commands for as long as a FlashService object exists. The two
 * programming commands pass straight on to free functions, while buildProgrammingFile runs its
 * whole dialogue here. Which builder it calls depends on the unit and on the chosen path.
 */
#include "flash/FlashService.h"

#include "core/Status.h"
#include "flash/FlashProgramming.h"
#include "flash/ImageBuilder.h"
#include "platform/windows/Prompts.h"
#include "shell/MainShell.h"

namespace vz::flash {

// Keeps the instance it replaces so that the destructor can put it back; nested services must
// therefore end in reverse order.
FlashService::FlashService()
    : previous_(FirmwareProgramming::setInstance(this))
{
}

FlashService::~FlashService()
{
    FirmwareProgramming::setInstance(previous_);
}

void FlashService::FlashTransmitter()
{
    // The full qualification picks the free function; the bare name would find this member and
    // call itself without end.
    vz::flash::FlashTransmitter();
}

void FlashService::FlashSensor()
{
    vz::flash::FlashSensor();
}

void FlashService::buildProgrammingFile(bool blTransmitter)
{
    Prompts& prompts = Prompts::instance();
    const QString question = blTransmitter ? QStringLiteral("Do you want to Create a Programming file for Transmitter ?")
                                           : QStringLiteral("Do you want to Create a Programming file for Transducer ?");
    if (prompts.message(question, Prompts::YesNo, Prompts::Question, QStringLiteral("Create a Programming File?")) != Prompts::Yes)
        return;

    MainShell* main = MainShell::current();
    const QString filter = QStringLiteral("MSP Text Files (*.TXT)|*.txt");
    const QString path = main ? main->FileOpen(filter, QString()) : prompts.openFile(QStringLiteral("Open"), filter);
    if (path.isEmpty())
        return;

    bool built = false;
    // Only a transmitter image whose path has this exact spelling, folder names included, gets the
    // Tessalo build.
    if (blTransmitter && path.contains(QLatin1String("TWQv"), Qt::CaseSensitive))
        built = BuildTessaloProgFile(path, true);
    else
        built = BuildProgFile(path, blTransmitter);

    if (main)
        main->ResetCurDir();
    // Panel 1 says how the build ended, as the message does, in place of "Creating ... file".
    const QString result = built ? QStringLiteral("File was created successfully")
                                 : QStringLiteral("Unsuccessful in creating the Programming File");
    SetStatusPanel(result);
    if (built)
        prompts.message(result, Prompts::OKCancel, Prompts::Information, QStringLiteral("Programming Status Report"));
    else
        prompts.message(result, Prompts::OKCancel, Prompts::Critical, QStringLiteral("Programming Error"));
}

}  // namespace vz::flash
