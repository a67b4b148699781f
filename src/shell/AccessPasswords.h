#pragma once

// Access-level passwords. The table of passwords per edition and level lives in the settings
// (section "AccessPasswords", key "Edition<code>Level<level>"), with the editions' usual
// passwords as defaults; no password is kept in clear anywhere. A table entry holds a salted,
// stretched hash of its password; typing the password gives a credential (the same salted hash
// before its last step), which is what "Password" stores. At start the stored credential is
// checked against the table, so the level comes from a password once given, not from the
// stored level alone.
//
// Entry:      "pbkdf2-sha256$<iterations>$<salt, base 64>$<SHA-256 of the key, base 64>"
// Credential: "pbkdf2-sha256$<iterations>$<salt, base 64>$<key, base 64>"
// key = PBKDF2-HMAC-SHA256(password, salt, iterations, 32 bytes).
//
// The options dialog uses levelOfPassword to check a typed password, and SaveAccess to store
// the level and the credential.

#include <QString>
#include <cstdint>

namespace vz {

class SettingsStore;

inline constexpr const char* kAccessPasswordsSection = "AccessPasswords";

class AccessPasswords {
public:
    static constexpr int kMaxLevel = 8;
    static constexpr int kIterations = 20000;

    // The table of an edition as the settings hold it (defaults where they hold nothing).
    AccessPasswords(const SettingsStore& settings, uint8_t editionCode);

    // PasswordToAccessLevel: the trimmed text compared (letter case counts) with the
    // passwords of levels 1 to 8 in order: the first that matches gives its level; 0 for an
    // empty text and in an edition without passwords (1 to 3, above 10); -1 for any other
    // text. For a level of 1 or more, *credential (when given) receives what to store.
    int levelOfPassword(const QString& text, QString* credential = nullptr) const;

    // The level a stored credential proves; 0 when it is empty or proves none.
    int levelOfCredential(const QString& credential) const;

    // A stored text that is not a credential (a password kept in clear by an older version).
    static bool isCredential(const QString& text);

    // A table entry for a password, with a new random salt.
    static QString makeEntry(const QString& password, int iterations = kIterations);
    // The settings key of an edition's level.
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
