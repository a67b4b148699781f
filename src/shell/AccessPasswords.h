#pragma once

// Access-level passwords. Each edition has a table of passwords per level. The table is built
// in as salted, stretched hashes of the editions' usual passwords; a system-wide file that an
// administrator owns may replace entries of it (the only way to give a machine a level the
// built-in table lacks). The user's own settings never hold a table: they hold only the
// credential of the password last given. No password is kept in clear anywhere.
//
// Typing a password gives a credential (the salted hash before its last step), which is what
// "Password" stores; at start the stored credential is checked against the table, so the level
// comes from a password once given, not from a stored level.
//
// Entry:      "pbkdf2-sha256$<iterations>$<salt, base 64>$<SHA-256 of the key, base 64>"
// Credential: "pbkdf2-sha256$<iterations>$<salt, base 64>$<key, base 64>"
// key = PBKDF2-HMAC-SHA256(password, salt, iterations, 32 bytes).
//
// System-wide file: "VozedadUZ/AccessPasswords.ini" in the first of the system's configuration
// folders (XDG_CONFIG_DIRS, /etc/xdg by default) that holds one, section "AccessPasswords",
// keys "Edition<code>Level<level>". A key replaces the built-in entry of its level; an empty
// value leaves the level without a password. The file is used only when it belongs to root and
// neither its group nor others may write it.
//
// The options dialog uses levelOfPassword to check a typed password, and SaveAccess to store
// the level and the credential.

#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vz {

class SettingsStore;

inline constexpr const char* kAccessPasswordsSection = "AccessPasswords";
inline constexpr const char* kAccessTableFolder = "VozedadUZ";
inline constexpr const char* kAccessTableFileName = "AccessPasswords.ini";

// Entries by key ("Edition<code>Level<level>"); an empty entry: no password for that level.
using AccessEntries = QMap<QString, QString>;

// The system-wide access table as found.
struct AccessTableFile {
    QString path;          // the file found; empty when there is none
    AccessEntries entries; // its entries, only when it may be used
    QString problem;       // why the file found is not used; empty when it is used (or none exists)
};

// The system's configuration folders, most important first, without the user's own.
QStringList SystemConfigFolders();
// The first access table file of the folders, read and checked.
AccessTableFile ReadSystemAccessTable(const QStringList& folders = SystemConfigFolders());
// One access table file: used only when it is a plain file of root that neither its group nor
// others may write.
AccessTableFile ReadAccessTableFile(const QString& path);

class AccessPasswords {
public:
    static constexpr int kMaxLevel = 8;
    static constexpr int kIterations = 20000;

    // The built-in table of an edition, with the given entries in place of those they name.
    explicit AccessPasswords(uint8_t editionCode, const AccessEntries& replaced = {});

    // PasswordToAccessLevel: the trimmed text compared (letter case counts) with the
    // passwords of levels 1 to 8 in order: the first that matches gives its level; 0 for an
    // empty text and in an edition without passwords (1 to 3, above 10); -1 for any other
    // text. For a level of 1 or more, *credential (when given) receives what to store.
    int levelOfPassword(const QString& text, QString* credential = nullptr) const;

    // The level a stored credential proves; 0 when it is empty or proves none.
    int levelOfCredential(const QString& credential) const;

    // A stored text that is not a credential (a password kept in clear by an older version).
    static bool isCredential(const QString& text);

    // The trimmed text is the password of a table entry (letter case counts); false for an
    // empty text or an entry that is not one.
    static bool matchesEntry(const QString& text, const QString& entry);
    // A table entry for a password, with a new random salt.
    static QString makeEntry(const QString& password, int iterations = kIterations);
    // The key of an edition's level in the system-wide file.
    static QString entryKey(uint8_t editionCode, int level);
    // The built-in entry of an edition's level; empty when that level has no password.
    static QString defaultEntry(uint8_t editionCode, int level);

private:
    QString entries_[kMaxLevel + 1];
    bool passwords_ = false;
};

// Stores the access level and its credential ("AccessPriority", "Password" of section
// "Properties"); false when the settings could not be written.
bool SaveAccess(SettingsStore& settings, uint8_t level, const QString& credential);

} // namespace vz
