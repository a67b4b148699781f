/*
 * Asks for confirmation, writes one reset command to the unit and offers to refresh the open
 * windows that show its settings. ResetUnit and ResetSensor choose the texts, register, code and
 * windows and put them in a ResetPlan; runReset then carries out either plan in the same way.
 * Which windows are open comes from the shared gFormOpen marks, and reread() turns an element of
 * that array into the screen to read.
 */
#include "shell/Resets.h"

#include "core/FormRegistry.h"
#include "core/Names.h"
#include "core/Neighbours.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

#include <QList>

#include <exception>

namespace vz {

namespace {

const QString kResetsCrLf = QStringLiteral("\r\n");
constexpr int16_t kTries = 3;

// gFormOpen elements of the windows a reset offers to read again.
constexpr int kQuickStartElement = 0;  // 1 frmQuickStart, 2 frmCorvSetup
constexpr int kOutputAdjustElement = 1;
constexpr int kTxSetupElement = 2;
constexpr int kTrackElement = 3;
constexpr int kFactoryElement = 4;
constexpr uint8_t kQuickStartOpen = 1;
constexpr uint8_t kCorvSetupOpen = 2;



// A mark of 0 counts as not open. The index is not checked, so pass one of the element constants
// above.
uint8_t openMark(int element)
{
    return shell().gFormOpen[size_t(element)];
}

// A set-up screen reads all its rows again, when it is loaded.
void readAll(FormId id)
{
    if (auto* screen = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id)))
        screen->cmdFunction_Click(0);
}

void reread(int element)
{
    switch (element) {
    // Two windows share this element, so the mark's value picks the one to read; a mark other than
    // 1 or 2 reads neither.
    case kQuickStartElement:
        if (openMark(element) == kQuickStartOpen)
            readAll(FormId::QuickStart);
        else if (openMark(element) == kCorvSetupOpen)
            readAll(FormId::CorvSetup);
        break;
    case kOutputAdjustElement:
        readAll(FormId::OutputAdjust);
        break;
    case kTxSetupElement:
        readAll(FormId::TxSetup);
        break;
    case kTrackElement:
        readAll(FormId::Track);
        break;
    case kFactoryElement:
        readAll(FormId::Factory);
        break;
    default:
        break;
    }
}

// What distinguishes the two resets.
struct ResetPlan {
    QString word;      // what is reset, in the texts
    QString title;     // title of the question and of the offer
    int32_t reg = RegCommand;
    int32_t code = CmdResetAmplifier;
    // Runs in parallel with lines: runReset takes lines[i] for elements[i], so both need the same
    // length and order.
    QList<int> elements;   // gFormOpen elements offered, in order
    QStringList lines;     // their lines in the offer, without "- "
};

// The result tells whether the command was written, not whether a re-read went well. Declining the
// first question returns false with nothing sent and the status panel left as it was.
bool runReset(const ResetPlan& plan, int32_t deviceId, bool offerReread)
{
    const QString question = QStringLiteral("You've selected to reset ") + plan.word
        + QStringLiteral(", are you sure?") + kResetsCrLf + kResetsCrLf + QStringLiteral("Note: you may lost your optimum settings after ")
        + plan.word + QStringLiteral(" reset.") + kResetsCrLf + kResetsCrLf
        + QStringLiteral("Select Yes to continue resetting of ") + plan.word + QStringLiteral(", No to stop.") + kResetsCrLf
        + kResetsCrLf;
    if (Prompts::instance().message(question, Prompts::YesNo, Prompts::Information, plan.title) != Prompts::Yes)
        return false;

    const QString succeeded = QStringLiteral("Resetting of ") + plan.word + QStringLiteral(" was successful.");
    // Declared outside the try so that an exception during a re-read, after the write went
    // through, still returns true.
    bool written = false;
    try {
        {
            // The hourglass while the unit is written to; the questions before and after wait
            // for the user.
            const BusyPointer busy;
            written = WriteRegisterRetry(deviceId, plan.reg, plan.code, kTries, GetRetryWait());
        }
        if (written && offerReread) {
            QString offer = succeeded + kResetsCrLf + kResetsCrLf
                + QStringLiteral("Do you want to re-read all parameters on following open form(s)?") + kResetsCrLf;
            // Holds the elements the user is shown, so a Yes covers just those. With marks 1, 0,
            // 2, 0 for a plan's four elements, the offer lists the first and third lines and open
            // keeps those two elements.
            QList<int> open;
            for (qsizetype i = 0; i < plan.elements.size(); ++i) {
                if (openMark(plan.elements[i]) != 0) {
                    open.append(plan.elements[i]);
                    offer += QStringLiteral("- ") + plan.lines[i] + kResetsCrLf;
                }
            }
            // With none of the plan's windows open there is no second box, and success shows on
            // the status panel alone.
            if (!open.isEmpty()
                && Prompts::instance().message(offer + kResetsCrLf, Prompts::YesNo, Prompts::Information, plan.title)
                    == Prompts::Yes) {
                // Each screen is looked up afresh, so one the registry no longer returns is
                // skipped.
                for (int element : open)
                    reread(element);
            }
        }
    } catch (const std::exception& e) {
        // The exception's text is added after what the panel already shows, and the return skips
        // the success or failure text below.
        ShowStatus(0, StatusPanel() + QStringLiteral(",") + QString::fromUtf8(e.what()));
        return written;
    }
    // Comes after any re-read, so the outcome of the reset is the last text set here.
    SetStatusPanel(written ? succeeded : QStringLiteral("Resetting of ") + plan.word + QStringLiteral(" failed."));
    return written;
}

}  // namespace

bool ResetUnit(int32_t lDeviceID, int32_t lModel, bool /*iOldMap*/, bool blOfferReread)
{
    ResetPlan plan;
    // Model 22 gives "Unit", or "Amplifier" when GetIsRemoteSwitch() is true. Model 20 lies
    // outside this range, although ResetSensor groups it with 21 to 25.
    plan.word = lModel >= 21 && lModel <= 25 && !GetIsRemoteSwitch() ? QStringLiteral("Unit")
                                                                      : QStringLiteral("Amplifier");
    plan.title = plan.word + QStringLiteral(" Reset");
    // Refused before runReset, so no question is asked and nothing is written. The word is
    // "Amplifier" in these texts, since a negative model fails the range test above.
    if (lModel < 0) {
        Prompts::instance().message(QStringLiteral("Model detected was un-recognised.") + kResetsCrLf
                                        + QStringLiteral("System will not proceed ") + plan.word
                                        + QStringLiteral(" resetting function.") + kResetsCrLf + kResetsCrLf,
                                    Prompts::OKOnly, Prompts::Information,
                                    plan.word + QStringLiteral(" Reset - Invalid Model"));
        SetStatusPanel(QStringLiteral("Resetting of ") + plan.word + QStringLiteral(" failed."));
        return false;
    }
    plan.reg = RegCommand;
    plan.code = CmdResetAmplifier;
    // The transmitter set-up element appears only in the sensor's list, and output adjustment only
    // in this one. A change here needs the same change in lines below.
    plan.elements = {kQuickStartElement, kOutputAdjustElement, kTrackElement, kFactoryElement};
    plan.lines = {QStringLiteral("Quick Start"), QStringLiteral("Output Adjustment"), QStringLiteral("Track"),
                  QStringLiteral("Factory")};
    return runReset(plan, lDeviceID, blOfferReread);
}

bool ResetSensor(int32_t lDeviceID, int32_t lModel, bool iOldMap, bool blOfferReread)
{
    ResetPlan plan;
    plan.word = QStringLiteral("sensor");
    plan.title = QStringLiteral("Sensor Reset");
    // The old map is tested first and wins over the model: model 22 with iOldMap set goes to
    // RegMapCommand.oldMap, not to RegCommand.
    if (iOldMap) {
        plan.reg = RegMapCommand.oldMap;
        plan.code = kMapCmdSensorReset;
    } else if (lModel >= 20 && lModel <= 25) {
        // The code changes together with the register: RegCommand takes CmdResetSensor, while both
        // RegMapCommand addresses take kMapCmdSensorReset.
        plan.reg = RegCommand;
        plan.code = CmdResetSensor;
    } else {
        plan.reg = RegMapCommand.newMap;
        plan.code = kMapCmdSensorReset;
    }
    plan.elements = {kQuickStartElement, kTxSetupElement, kTrackElement, kFactoryElement};
    // The titles are looked up for the model here, unlike the fixed ones in ResetUnit; walking
    // elements keeps lines in step with it.
    const QString model = ModelNameFromCode(lModel);
    for (int element : plan.elements)
        plan.lines.append(GetFormTitle(int16_t(element), model));
    return runReset(plan, lDeviceID, blOfferReread);
}

}  // namespace vz
