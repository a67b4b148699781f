/*
 * Reads one status word from the link modem and turns its four lowest bits into lamps for a modal
 * window. The click handler builds the request, exchanges it through the shared core() buffers,
 * keeps the word as text in the LinkModemStatusState singleton, then hands the lamps to a view
 * made by the installed factory. LinkModemStatusTools offers that click as a ModemTools service
 * and passes the other windows on to the service installed before it.
 */
#include "link/LinkModemStatus.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "core/ShellState.h"

namespace vz {

namespace {

constexpr int16_t kReplyBytes = 7; // one register: 1 x 2 + 5
constexpr int kOverflow = 6;

// Empty until SetLinkModemStatusViewFactory fills it; being a function-local static, it is ready
// on first use whatever the start-up order.
LinkModemStatusViewFactory& statusViewFactory()
{
    static LinkModemStatusViewFactory factory;
    return factory;
}

} // namespace

const std::array<QString, 4>& StatusLampCaptions()
{
    static const std::array<QString, 4> captions{
        QStringLiteral("Modem received data from VozedadUZ"),
        QStringLiteral("Modem sent data to device"),
        QStringLiteral("Modem receive data from device"),
        QStringLiteral("Modem send data to VozedadUZ"),
    };
    return captions;
}

StatusLamps LinkModemStatusLamps(const QString& modemStatus)
{
    // Bits 3, 2, 1, 0 are the last four characters; bit i is character 4 - i of them.
    const QString bits = modemStatus.right(4);
    StatusLamps lamps;
    for (int i = 0; i < 4; ++i) {
        // A text ending in 0101 makes lamps 0 and 2 green, 1 and 3 red. With fewer than four
        // characters the index goes negative and those lamps count as failed.
        const int at = bits.size() - 1 - i;
        const bool ok = at >= 0 && bits.at(at) == QLatin1Char('1');
        lamps[size_t(i)].ok = ok;
        lamps[size_t(i)].colour = ok ? kLampSuccessColour : kLampFailureColour;
        lamps[size_t(i)].caption = StatusLampCaptions()[size_t(i)]
            + (ok ? QStringLiteral(" was successful.") : QStringLiteral(" failed."));
    }
    return lamps;
}

LinkModemStatusState& LinkModemStatusState::instance()
{
    static LinkModemStatusState state;
    return state;
}

void LinkModemStatusState::reset()
{
    // Assigns into the existing object, so references taken from instance() stay valid.
    instance() = LinkModemStatusState{};
}

QString getModemStatus()
{
    return LinkModemStatusState::instance().msModemStatus;
}

QByteArray LinkModemStatusRequest(int32_t deviceId)
{
    if (deviceId < 0 || deviceId > 255)
        return {};
    QByteArray frame(8, '\0');
    frame[0] = char(deviceId);
    frame[1] = char(kLinkModemReadFunction);
    int32_t value = kLinkModemStatusRegister;
    // Dec2Byte and CRC16OfBytes both leave their result in the shared gbyHiLo pair, so its bytes
    // are copied out before the next call overwrites them.
    Dec2Byte(value);
    frame[2] = char(core().gbyHiLo[1]);
    frame[3] = char(core().gbyHiLo[0]);
    value = 1;
    Dec2Byte(value);
    frame[4] = char(core().gbyHiLo[1]);
    frame[5] = char(core().gbyHiLo[0]);
    // Must come after the first six bytes are filled, since the check is worked out over them.
    CRC16OfBytes(frame, 5);
    frame[6] = char(core().gbyHiLo[1]);
    frame[7] = char(core().gbyHiLo[0]);
    return frame;
}

LinkModemStatusView::~LinkModemStatusView() = default;

void SetLinkModemStatusViewFactory(LinkModemStatusViewFactory factory)
{
    statusViewFactory() = std::move(factory);
}

bool cmdVellLinkModemStatus_Click()
{
    CoreState& co = core();
    // 1. A unit address that does not fit its byte is the handler's run-time error.
    const QByteArray request = LinkModemStatusRequest(shell().glDeviceID);
    if (request.isEmpty()) {
        Prompts::instance().message(QStringLiteral("Error: %1:").arg(kOverflow) + QStringLiteral("\r\n") + QStringLiteral("Overflow"),
                                    Prompts::OKOnly, Prompts::Critical, QStringLiteral("Velllink Status"));
        return false;
    }
    co.gbyTxBuf = request;

    // 2.
    if (QueryModBus(co.gbyTxBuf, kReplyBytes) != -1 || co.gbyRxBuf.size() < 5) {
        // Reached when QueryModBus returns anything but -1, or when the reply is too short to hold
        // bytes 3 and 4. The word of an earlier read stays stored.
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("Reading of Modem status failed."));
        return false;
    }

    // 3.
    const int32_t value = MakeWord(uint8_t(co.gbyRxBuf.at(3)), uint8_t(co.gbyRxBuf.at(4)));
    LinkModemStatusState::instance().msModemStatus = Dec2Bin16(value);

    // 4. The window, modally; it reads the word back through getModemStatus.
    if (statusViewFactory()) {
        // A factory may give no view; the word is stored all the same and the click still returns
        // true.
        if (std::unique_ptr<LinkModemStatusView> view = statusViewFactory()())
            view->showModal(LinkModemStatusLamps(getModemStatus()));
    }
    return true;
}

LinkModemStatusTools::LinkModemStatusTools()
    : previous_(ModemTools::setInstance(this))
{
}

LinkModemStatusTools::~LinkModemStatusTools()
{
    // Steps back only while this object is the installed service, so one installed later is not
    // displaced.
    if (&ModemTools::instance() == this)
        ModemTools::setInstance(previous_);
}

void LinkModemStatusTools::showGsmProgrammer()
{
    // The service installed before this one: the GSM programmer's, or the stand-in.
    if (previous_) {
        previous_->showGsmProgrammer();
        return;
    }
    ModemTools::setInstance(nullptr);
    ModemTools::instance().showGsmProgrammer();
    ModemTools::setInstance(this);
}

void LinkModemStatusTools::showLinkModemSetup()
{
    if (previous_) {
        previous_->showLinkModemSetup();
        return;
    }
    ModemTools::setInstance(nullptr);
    ModemTools::instance().showLinkModemSetup();
    ModemTools::setInstance(this);
}

// Unlike the show methods, this one does nothing when there is no earlier service.
void LinkModemStatusTools::unloadLinkModemSetup()
{
    // The set-up window belongs to the service installed before this one, if any.
    if (previous_)
        previous_->unloadLinkModemSetup();
}

void LinkModemStatusTools::showLinkModemStatus()
{
    cmdVellLinkModemStatus_Click();
}

} // namespace vz
