#include "flash/RecordSender.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/Neighbours.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "flash/ImageBuilder.h"
#include "flash/ProgFile.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "shell/MainShell.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vz::flash {

namespace {

constexpr int kUnlockReplyBytes = 8;
constexpr int kRecordReplyBytes = 6;
constexpr int kPauseBeforeRecordsMs = 100;

enum class Entry { Flash, ChangeModel };

// The texts and steps in which the two entry points differ.
struct EntryTexts {
    QString unlockTitle;
    QString proceedText;
    QString proceedTitle;
    QString retryText;
};

EntryTexts textsOf(Entry entry)
{
    if (entry == Entry::Flash)
        return {QStringLiteral("Flash Unlock Error?"),
                QStringLiteral("You have selecte to Proceed without unlocking Flash, Select OK to Proceed"),
                QStringLiteral("Confirm Flashing?"), QStringLiteral("Do you want to Try Flashing again ?")};
    return {QStringLiteral("Change Model Error?"), QStringLiteral("You have selecte to Proceed, Select OK to Proceed"),
            QStringLiteral("Confirm?"), QStringLiteral("Do you want to Try Programming again ?")};
}

void refuse(const QString& text)
{
    StatusSink::instance().setPanelText(kPanelStatus, text);
    Prompts::instance().message(text, Prompts::OKOnly, Prompts::Exclamation, QStringLiteral("Programming Error"));
}

ProgressBarView* senderProgressBar()
{
    MainShell* main = MainShell::current();
    return main ? &main->view() : nullptr;
}

// The pause before the first record, with the exchange's time-out flag down meanwhile.
void pauseBeforeRecords()
{
    core().gbTimeOut = false;
    WaitMs(kPauseBeforeRecordsMs);
    core().gbTimeOut = true;
}

// False: the user abandoned the unlock.
bool unlock(const QByteArray& request, const EntryTexts& texts)
{
    Prompts& prompts = Prompts::instance();
    for (;;) {
        if (QueryModBus(request, kUnlockReplyBytes) == kQueryValid)
            return true;
        const Prompts::Result answer = prompts.message(QStringLiteral("Do you want to Try again ?"), Prompts::AbortRetryIgnore,
                                                       Prompts::Exclamation, texts.unlockTitle, 2);
        if (answer == Prompts::Retry)
            continue;
        if (answer != Prompts::Ignore)
            return false;
        return prompts.message(texts.proceedText, Prompts::OKCancel, Prompts::Exclamation, texts.proceedTitle, 2)
               == Prompts::OK;
    }
}

// The file's records, read and checked whole before anything is sent (the passes send what was
// checked); nothing after a refusal.
std::optional<QList<QByteArray>> checkedRecords(const QString& path, int recordSize)
{
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(QStringLiteral("The programming file %1 cannot be opened: %2").arg(name, file.errorString()));
        return std::nullopt;
    }
    // A programming file is never longer than the image text it was built from: a larger file
    // is refused by its size, before anything of it is read.
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size > kMaxImageFileBytes) {
        refuse(QStringLiteral("The programming file %1 is %2 bytes long, more than any programming file can be (at "
                              "most %3 bytes).")
                   .arg(name)
                   .arg(size)
                   .arg(kMaxImageFileBytes));
        return std::nullopt;
    }
    const QByteArray contents = file.read(kMaxImageFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        refuse(QStringLiteral("The programming file %1 cannot be read: %2").arg(name, file.errorString()));
        return std::nullopt;
    }
    if (contents.size() > kMaxImageFileBytes) {  // a pipe or device: its size was not known
        refuse(QStringLiteral("The programming file %1 is longer than %2 bytes, more than any programming file can "
                              "be.")
                   .arg(name)
                   .arg(kMaxImageFileBytes));
        return std::nullopt;
    }
    file.close();
    const ProgFileCheck check = CheckProgFile(contents, recordSize, name);
    if (!check.ok) {
        refuse(check.problem);
        return std::nullopt;
    }
    return SplitRecords(contents, recordSize);
}

// A pass's start: the progress bar from 0, the pause before the records, panel 1's text.
void startPass(Entry entry, const QString& id, int count, ProgressBarView* progress)
{
    StatusSink& status = StatusSink::instance();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (entry == Entry::Flash) {
        status.setPanelText(kPanelStatus, QStringLiteral("Flashing device ID: ") + id + QStringLiteral("..."));
        if (progress)
            progress->showProgressBar(0, count);
        pauseBeforeRecords();
    } else {
        if (progress)
            progress->showProgressBar(0, count);
        pauseBeforeRecords();
        status.setPanelText(kPanelStatus, QStringLiteral("Changing device ID: ") + id);
    }
}

// The records one by one until one is not answered: result then tells whether it was the last
// one, which ends programming and is not answered; any other one must be. A pass whose every
// record was answered leaves result as it was.
void sendRecords(const QList<QByteArray>& records, ProgressBarView* progress, std::optional<bool>& result)
{
    // The hourglass for the records, the long part of programming; not over the question that
    // may follow.
    const BusyPointer busy;
    const int count = int(records.size());
    for (int i = 1; i <= count; ++i) {
        if (progress)
            progress->setProgressValue(i);
        if (QueryModBus(records[i - 1], kRecordReplyBytes) == kQueryValid)
            continue;
        result = i == count;
        break;
    }
}

FlashResult sendFile(Entry entry, const QString& path)
{
    const EntryTexts texts = textsOf(entry);
    const int recordSize = entry == Entry::Flash ? RecordSizeForPath(path) : kProgRecordBytes;

    const QString pathRefusal = ProgrammingPathRefusal(shell().gbyCommType);
    if (!pathRefusal.isEmpty()) {
        refuse(pathRefusal);
        return {std::nullopt, true};
    }
    const std::optional<QList<QByteArray>> records = checkedRecords(path, recordSize);
    if (!records)
        return {std::nullopt, true};

    const int32_t deviceId = shell().glDeviceID;
    if (!CMD6PackData(deviceId, kFnFlashUnlock, RegFlashUnlock, kFlashUnlockValue))
        return {std::nullopt, true};
    const QByteArray unlockRequest = core().gbyTxBuf;
    if (!unlock(unlockRequest, texts))
        return {};

    const QString id = QStringLiteral("%1").arg(deviceId, 3, 10, QLatin1Char('0'));
    std::optional<bool> result;
    for (;;) {
        ProgressBarView* progress = senderProgressBar();
        startPass(entry, id, int(records->size()), progress);
        sendRecords(*records, progress, result);
        if (entry == Entry::ChangeModel && progress)
            progress->hideProgressBar();
        if (result == true)
            return {true};
        if (Prompts::instance().message(texts.retryText, Prompts::YesNo, Prompts::Exclamation,
                                        QStringLiteral("Programming Error?"))
            != Prompts::Yes)
            return {result};
    }
}

}  // namespace

QString ProgrammingPathRefusal(uint8_t commType)
{
    QString over;
    switch (commType) {
    case 2: over = QStringLiteral("Modbus TCP"); break;
    case 3: over = QStringLiteral("UDP"); break;
    case 4: over = QStringLiteral("HART"); break;
    default: return {};
    }
    return QStringLiteral("Programming cannot be done over %1: that connection carries register requests only, not "
                          "programming records. Connect over a serial port, a dial-up modem or the link server.")
        .arg(over);
}

std::optional<bool> flash(const QString& fileName)
{
    return sendFile(Entry::Flash, fileName).outcome;
}

FlashResult flashFile(const QString& fileName)
{
    return sendFile(Entry::Flash, fileName);
}

std::optional<bool> ChangeModelFromFile(const QString& path)
{
    return sendFile(Entry::ChangeModel, path).outcome;
}

}  // namespace vz::flash
