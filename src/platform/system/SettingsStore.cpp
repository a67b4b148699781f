#include "platform/system/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace vz {

namespace {
QString keyPath(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

QByteArray fileContent(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A line that sets a value as a person or the program writes one: a key of name characters
// (the program's keys are plain names; Qt writes any other character of a key as an ASCII
// escape), "=" and a value of UTF-8 text without control characters (a tab aside). Noise
// seldom holds such a line; a hand-edited file always does.
bool isSettingLine(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    const QByteArray key = line.left(equals).trimmed();
    if (equals <= 0 || key.isEmpty())
        return false;
    for (const char c : key) {
        const bool name = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || QByteArrayView("_-. %/\\").contains(c);
        if (!name)
            return false;
    }
    const QByteArray value = line.mid(equals + 1);
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7f)
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(value);
    return !utf8.hasError();
}
} // namespace

bool SettingsStore::looksDamaged(const QByteArray& content)
{
    // No text file holds NUL bytes; a file overwritten with zeros (a power loss, a disk fault)
    // does, even when a few readable lines come before them.
    if (content.contains('\0'))
        return true;
    bool somethingToRead = false;
    QByteArray unified = content;
    unified.replace('\r', '\n');
    for (const QByteArray& raw : unified.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Blank lines, comments and section headers set nothing: a file of only these is a
        // fresh user's, not a damaged one.
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')
            || (line.startsWith('[') && line.endsWith(']')))
            continue;
        // One readable setting is enough: the file is kept in use, whatever else it holds.
        if (isSettingLine(line))
            return false;
        somethingToRead = true;
    }
    return somethingToRead;
}

SettingsStore::SettingsStore(const QString& appTitle)
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, appTitle, appTitle))
{
    checkReadable();
}

SettingsStore::SettingsStore(FromFile, const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    checkReadable();
}

SettingsStore SettingsStore::atFile(const QString& iniPath)
{
    return SettingsStore(FromFile{}, iniPath);
}

SettingsStore::SettingsStore(SettingsStore&&) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&&) noexcept = default;
SettingsStore::~SettingsStore() = default;

void SettingsStore::checkReadable()
{
    const QFileInfo info(settings_->fileName());
    QString why;
    if (info.exists() && (!info.isFile() || !info.isReadable()))
        why = QStringLiteral("cannot be read");
    else if (settings_->status() == QSettings::FormatError)
        why = QStringLiteral("is damaged");
    else if (info.isFile() && looksDamaged(fileContent(info.filePath())))
        why = QStringLiteral("is damaged");
    else if (settings_->status() == QSettings::AccessError)
        why = QStringLiteral("cannot be read");
    if (why.isEmpty())
        return;
    couldNotRead_ = true;
    error_ = QStringLiteral("The settings file %1 %2; defaults are used and no setting is saved. "
                            "Make it a file you can read and write (or remove it) and start the "
                            "program again.")
                 .arg(info.filePath(), why);
}

QString SettingsStore::get(const QString& section, const QString& key, const QString& defaultValue) const
{
    // What Qt made of a file it could not read whole (a few lines before the damage) is not
    // used: the user is told that the defaults are.
    if (couldNotRead_)
        return defaultValue;
    const QVariant v = settings_->value(keyPath(section, key));
    if (!v.isValid())
        return defaultValue;
    // A key written as a list (a value with commas in a hand-edited file) reads back joined.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

long long SettingsStore::getNumber(const QString& section, const QString& key, long long defaultValue) const
{
    bool ok = false;
    const long long n = get(section, key).trimmed().toLongLong(&ok);
    return ok ? n : defaultValue;
}

bool SettingsStore::save(const QString& section, const QString& key, const QString& value)
{
    // Writing now would replace the user's unread settings with defaults.
    if (couldNotRead_)
        return false;
    settings_->setValue(keyPath(section, key), value);
    settings_->sync();
    // The settings hold a modem password and access credentials: owner only.
    QFile::setPermissions(settings_->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Qt reads the file again as it writes and reports what it could not parse there (a line
    // that is not "key=value", such as a "#" comment) as a format error; the write itself
    // failed only when the file could not be written.
    if (settings_->status() == QSettings::AccessError) {
        error_ = QStringLiteral("The setting %1 could not be saved to %2.").arg(key, settings_->fileName());
        return false;
    }
    return true;
}

QString SettingsStore::fileName() const
{
    return settings_->fileName();
}

} // namespace vz
