/*
 * Finds a system-information program and starts it, or tells the user that there is none.
 * StartSysInfo asks the registry reader for two values in turn through GetKeyValue and hands the
 * resulting path to the platform's start function. SystemSysInfoPlatform supplies a reader that
 * answers the first question alone, by searching for known executables.
 */
#include "shell/SystemInfo.h"

#include "platform/windows/Prompts.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

namespace vz {

namespace {

const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kToolPath = QStringLiteral("PATH");
const QString kLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString kLocationValue = QStringLiteral("MSINFO");
const QString kToolFile = QStringLiteral("\\MSINFO32.EXE");

} // namespace

bool GetKeyValue(const RegistryReader& reader, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal)
{
    const std::optional<RegistryValue> value = reader ? reader(KeyName, SubKeyRef) : std::nullopt;
    if (!value) {
        KeyVal.clear();
        return false;
    }
    // The cut to 1024 bytes comes first, so a NUL goes only if it ends what remains; of two
    // trailing NULs one stays.
    QByteArray bytes = value->data.left(1024);
    if (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (value->type == RegistryValue::kString) {
        KeyVal = QString::fromLocal8Bit(bytes);
    } else if (value->type == RegistryValue::kDword) {
        // Data shorter than four bytes is padded with zeros at the high end: 01 02 reads as 513,
        // no data as 0.
        QByteArray word = value->data.left(4);
        word.resize(4, '\0');
        KeyVal = QString::number(qFromLittleEndian<quint32>(word.constData()));
    }
    return true;
}

SysInfoPlatform SystemSysInfoPlatform()
{
    SysInfoPlatform p;
    p.registry = [](const QString& key, const QString& name) -> std::optional<RegistryValue> {
        if (key != kToolKey || name != kToolPath)
            return std::nullopt;
        // The order is the preference: the first program found wins.
        for (const char* tool : {"hardinfo", "lshw-gtk", "gnome-system-monitor"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            if (!path.isEmpty())
                return RegistryValue{RegistryValue::kString, path.toLocal8Bit() + '\0'};
        }
        return std::nullopt;
    };
    p.fileExists = [](const QString& path) { return QFileInfo(path).isFile(); };
    p.start = [](const QString& path) { return QProcess::startDetached(path, {}); };
    return p;
}

void StartSysInfo(const SysInfoPlatform& platform)
{
    QString path;
    bool started = false;
    // A path that was read but fails to start leads to the message; the second place is not tried
    // then.
    if (GetKeyValue(platform.registry, kToolKey, kToolPath, path)) {
        // The path found is used as it is, even when nothing lies there.
        started = platform.start && platform.start(path);
    } else if (GetKeyValue(platform.registry, kLocationKey, kLocationValue, path)) {
        const QString tool = path + kToolFile;
        // Calling an empty std::function would throw, so an unset one counts as failure.
        if (platform.fileExists && platform.fileExists(tool))
            started = platform.start && platform.start(tool);
    }
    if (!started)
        Prompts::instance().message(kSysInfoUnavailable, Prompts::OKOnly, Prompts::NoIcon, QStringLiteral("VozedadUZ"));
}

} // namespace vz
