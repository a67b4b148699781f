/*
 * Reads and writes settings in an INI file through QSettings, with values passed as text. Both
 * public ways of opening a store run checkReadable, which decides at construction whether the file
 * can be used. After a failed check, reads still go to QSettings, while save refuses, so that the
 * file on disk stays as it is.
 */
#include "platform/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

namespace vz {

namespace {
QString keyPath(const QString& section, const QString& key)
{
    // QSettings takes the part before the slash as the INI group: "Line" and "Port" give the key
    // Port under [Line].
    return section + QLatin1Char('/') + key;
}
} // namespace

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
    // A file that does not exist is no error, as on a first start. A folder in its place, or a
    // file without read permission, is caught here before the status of QSettings is asked.
    if (info.exists() && (!info.isFile() || !info.isReadable()))
        why = QStringLiteral("cannot be read");
    else if (settings_->status() == QSettings::FormatError)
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
    const QVariant v = settings_->value(keyPath(section, key));
    // An absent key takes the default; a key stored with an empty value gives an empty string.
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
    // Blanks around the number are allowed: " 42 " gives 42, while "4x" or a value beyond the
    // range of long long gives defaultValue.
    const long long n = get(section, key).trimmed().toLongLong(&ok);
    return ok ? n : defaultValue;
}

bool SettingsStore::save(const QString& section, const QString& key, const QString& value)
{
    // Writing now would replace the user's unread settings with defaults.
    if (couldNotRead_)
        return false;
    settings_->setValue(keyPath(section, key), value);
    // Writes to disk now, so that the status read below covers this value and a new file exists
    // before its permissions are set.
    settings_->sync();
    // The settings hold a modem password and access credentials: owner only.
    QFile::setPermissions(settings_->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (settings_->status() != QSettings::NoError) {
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
