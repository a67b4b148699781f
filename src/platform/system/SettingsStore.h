#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace vz {

// Per-user settings in sections and keys, kept as an INI file under the
// application title. Reads never fail: a missing key, a missing file or an
// unreadable file gives the caller's default, and errorText() says why.
// A file that is there but could not be read (a folder in its place, no read
// permission, a damaged file: one that Qt's reader refuses, or whose bytes hold
// no setting at all, see looksDamaged) is never written over: every save is refused
// with the same text, so that the user's settings are still there once the
// file has been put right.
class SettingsStore {
public:
    // The user's own settings file for the given application title.
    explicit SettingsStore(const QString& appTitle = QStringLiteral("VozedadUZ"));
    // A settings file at an explicit path (tests, portable set-ups).
    static SettingsStore atFile(const QString& iniPath);

    SettingsStore(SettingsStore&&) noexcept;
    SettingsStore& operator=(SettingsStore&&) noexcept;
    ~SettingsStore();

    QString get(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The value as a whole number; the default when it is missing or not a number.
    long long getNumber(const QString& section, const QString& key, long long defaultValue) const;
    // Writes the value at once; false (with errorText) when the file cannot be written.
    bool save(const QString& section, const QString& key, const QString& value);

    QString fileName() const;
    // The settings file is there but could not be read: defaults are in use and
    // nothing is saved (errorText says so and what to do).
    bool couldNotRead() const { return couldNotRead_; }
    // Empty while everything works; otherwise what went wrong last.
    QString errorText() const { return error_; }

    // Whether a settings file's bytes are damaged: they hold NUL bytes, or lines of which none
    // sets a value (key=value in plain text). Blank lines, comments (";" or "#") and section
    // headers set nothing and damage nothing: an empty file, or one of comments only, is not
    // damaged. One setting line among junk is enough for the file to be read and kept in use.
    static bool looksDamaged(const QByteArray& content);

private:
    struct FromFile {};
    SettingsStore(FromFile, const QString& iniPath);
    void checkReadable();

    std::unique_ptr<QSettings> settings_;
    mutable QString error_;
    bool couldNotRead_ = false;
};

} // namespace vz
