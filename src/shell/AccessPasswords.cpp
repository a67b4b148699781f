/*
 * Checks typed passwords and stored credentials against a table of salted hashes, one entry per
 * level. The table starts from built-in entries, and entries read from a system-wide file take
 * their place when the object is constructed. A typed password is stretched with an entry's salt
 * into a key, and the key's SHA-256 is compared with the entry. The key itself becomes the
 * credential, so a later start can prove the level with one plain hash instead of repeating the
 * slow derivation.
 */
#include "shell/AccessPasswords.h"

#include "platform/system/SettingsStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringList>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vz {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// The derived key and a SHA-256 result are both 32 bytes long, so parse can apply the same length
// check to credentials and table entries.
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 200000; // bounds the time one check can take
constexpr qint64 kMaxTableBytes = 64 * 1024;

struct DefaultEntry {
    uint8_t edition;
    int level;
    const char* entry;
};

// The editions' usual passwords, as table entries (salted hashes made once, by makeEntry).
// Editions 1 to 3 have none; editions 4 to 10 have levels 1 to 3; edition 0 levels 1 to 8.
constexpr std::array<DefaultEntry, 29> kDefaults{{
    {0, 1, "pbkdf2-sha256$20000$V/pcY7PBNAhU+TKVqpE5sg==$L39ij3Ms8s/V/Wmw7UNiEHpiscAyqEoenI67pNiETPA="},
    {0, 2, "pbkdf2-sha256$20000$U39wiBx8FCMdFcQm1GhlxQ==$NVBt60ODYXg1TXnaoq//YZm+VIwZgt1jAzH1+x1PE00="},
    {0, 3, "pbkdf2-sha256$20000$1jwHXxPJOWpUytVhv9q1lA==$fvkWyJo5AHd94Rc53qO2fCXqItUa07Byk2aIAbRsNuQ="},
    {0, 4, "pbkdf2-sha256$20000$HnRJ46KVmLY7Ev2Iv0ANTw==$hvBnDb1Oq/4hDccj+mPZZQV2WffrzHv9pFw6XSkpqIs="},
    {0, 5, "pbkdf2-sha256$20000$PxBW8tcO2lhHm0si1X763w==$VJGCntYITWN6nGvztsM/fCeh3TmtZ0ccoOztSNWMnbw="},
    {0, 6, "pbkdf2-sha256$20000$sut4deKrids3M7G4L/1grw==$/g/KM/0VI4rHx+OhR6hEAM7u+PsrakHrtF5n6W+YjQc="},
    {0, 7, "pbkdf2-sha256$20000$DChAlhwrPvfcPR0RYpGRtQ==$wlr7W/7xp3qip+BNY91giDj3Vk7uvyGUVYwzgrX379w="},
    {0, 8, "pbkdf2-sha256$20000$WnVKKblub5aNK5T8OUE91g==$PhD/uZXZPk784ZhIOT6Mjglm1Mcu3qoJEiO3f4Nmvvw="},
    {4, 1, "pbkdf2-sha256$20000$DPkwOTaHYO5sDVMfXVFqbg==$vnRD3FrV5zRWJWuYsLnb5l61EZMF5HH+RLTkmq2fPfQ="},
    {4, 2, "pbkdf2-sha256$20000$BYGAz918TMFe33WcoPB9WA==$Wm5o5WUBfnCEle3f3FSgUEywDfTxkJ6RFPfsqKZgVOo="},
    {4, 3, "pbkdf2-sha256$20000$Tkle++Eh5+M2GOiE+x3oJw==$shOcR471J5T+4hOtF+MSZXskJVZTWLCi/CwCmDUzVhA="},
    {5, 1, "pbkdf2-sha256$20000$4TPWfNY0P7CnuDiXY2ozKA==$NT4hm1pRY9LBeZH0yl9HnV/eULc4sqSssOyO/K8sNZQ="},
    {5, 2, "pbkdf2-sha256$20000$WHN1HXHKINkn+6rzmT9jcw==$PZnTF/9VWO4/MPZSD4Giq27UOsFG+CDEwGcCS14NWZs="},
    {5, 3, "pbkdf2-sha256$20000$iMg04c8oBwJks/5+C7291w==$occnMHZxviS79F4WK9b8GcJjAhmj3GRvb3lKp0Sb7PE="},
    {6, 1, "pbkdf2-sha256$20000$608qg+V1Nmhrl+fjAahDOw==$hybrFDzFLFr0AOB2qDTK4CLtfktPcXTfsOyGrCc2wnA="},
    {6, 2, "pbkdf2-sha256$20000$CA1ogbmjJzY1DO/r5JhtHA==$NVtLVqnSSQ9vtopR/xdP6pCdyJfjAXaIE7Ne6HuIHuI="},
    {6, 3, "pbkdf2-sha256$20000$bgl2jLeRBkzwPUJOzsLHOw==$k1sLop3UFRCNTyf2ZlhWD7WLPcEiVfz/XqsDfVx02DM="},
    {7, 1, "pbkdf2-sha256$20000$NPkR4v2EmZLyoCAQ2gWyoA==$7u6xusy2Lfeeuamn2fCATqm+1YaelTDINUBwtwHH/MM="},
    {7, 2, "pbkdf2-sha256$20000$Ptk6JJA84ePGFiMNtEMCCg==$WwhXywDWAtuvu3Ca1gXxRQz91KNfBkHr1FAWJbOgQkk="},
    {7, 3, "pbkdf2-sha256$20000$5/XTacJFuLvUAkKjebHyHg==$xFMwUPzhT6jtwx2Z/8dm3GRM0y8iw3Ub5pPeHOWyGAY="},
    {8, 1, "pbkdf2-sha256$20000$xoZQw86sxGrRpkPrUC3GNw==$WZsE59vIRC/yibaMFSaKWr9w22CRPHoNP1VuYjK79SQ="},
    {8, 2, "pbkdf2-sha256$20000$kiQwiGnOPM7GWFIHc8cPaA==$Mb/IP3DeMBMTGpV24t1MJlww3cRk/H4J3IsV1zOWB+4="},
    {8, 3, "pbkdf2-sha256$20000$mAPnvXVkirzTX5+7pGhiTA==$l7tSh3XW0usufmxd/A6sY+s+K1eOohEbZYCmln/YHnQ="},
    {9, 1, "pbkdf2-sha256$20000$AK0Q3Vzqd78qVFhkL3+zFw==$iRMWTkP/w98cpKdw3FOogpDZMO6kycKpUHvxySUqVGM="},
    {9, 2, "pbkdf2-sha256$20000$EaR3mieRPU0wXcXERdNsvA==$nYsvHM7OIm7QBcTFPe++68iL3/W4B3D/Kr5LxnE8YxM="},
    {9, 3, "pbkdf2-sha256$20000$J8/ZJGFcUZEq+Hsc15CLLw==$tZKIge2X3XYhcvog+XpTjbmn7Fogx+RMAv9VQVGCSmY="},
    {10, 1, "pbkdf2-sha256$20000$TS95jbu8vtMeQVmB5vFYJQ==$FpTnZh8AquYHF963kQpK8t2iqQCZHhtEiaZzpEtq7+U="},
    {10, 2, "pbkdf2-sha256$20000$9oFj/Zw1OC5OxVZGD5Wssw==$C0oP4/ID9suJbJflKLmoFFDztpheZpwcXFGElpUX720="},
    {10, 3, "pbkdf2-sha256$20000$zHcYCbADCWyNShWeIEd6Jg==$OnkXQo143rXn51fw4UHqLgruzxeP1uXNYFyQhCBEODE="},
}};

// The value is the SHA-256 of the key when the text is a table entry and the key itself when it is
// a credential. The text does not say which, so the caller must know.
struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray value;
};

// Writes *out only on success. An empty text splits into one part instead of four and fails, which
// is how an empty entry comes to mean that a level has no password.
bool parse(const QString& text, Parsed* out)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return false;
    // Strict decoding rejects stray characters; the default mode would skip them and accept a
    // damaged entry as a different value.
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto value = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !value || salt.decoded.isEmpty() || value.decoded.size() != kKeyBytes)
        return false;
    *out = Parsed{iterations, salt.decoded, value.decoded};
    return true;
}

QString compose(int iterations, const QByteArray& salt, const QByteArray& value)
{
    return kScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(value.toBase64());
}

// The iteration count makes this the slow step. The password is encoded as UTF-8 here for both
// making and checking entries; another encoding would invalidate existing entries with non-ASCII
// passwords.
QByteArray deriveKey(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyBytes);
}

// The last, one-way step from credential to table entry: an entry can confirm a key but does not
// contain it.
QByteArray checkOf(const QByteArray& key)
{
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Editions 1 to 3 and those above 10 give false, and the class then ignores even entries supplied
// for them.
bool hasPasswords(uint8_t edition)
{
    return edition == 0 || (edition >= 4 && edition <= 10);
}

// The entries of section "AccessPasswords" of an INI text; blanks around keys and values and
// double quotes around a value are dropped.
AccessEntries parseTable(const QByteArray& text)
{
    AccessEntries entries;
    bool inSection = false;
    for (const QByteArray& raw : text.split('\n')) {
        // Trimming also removes the carriage return of a line that ends in CR LF.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The section name must match in letter case. Another section header ends the section,
            // and a repeated one opens it again, adding to the same entries.
            inSection = line.mid(1, line.size() - 2).trimmed() == QLatin1String(kAccessPasswordsSection);
            continue;
        }
        // Splits at the first equals sign, so the "==" that pads base 64 inside a value stays in
        // the value. A line without an equals sign, or with nothing before it, is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // Inserting replaces an earlier value, so the last of several equal keys counts.
        entries.insert(line.left(eq).trimmed(), value);
    }
    return entries;
}

QString notUsed(const QString& path, const QString& why)
{
    return QStringLiteral("the access table %1 is not used (%2); the built-in passwords are used").arg(path, why);
}

} // namespace

QStringList SystemConfigFolders()
{
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The standard locations include the user's own writable folder; it is removed so that a
    // user's file cannot replace the system's passwords.
    folders.removeAll(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return folders;
}

AccessTableFile ReadSystemAccessTable(const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString path = folder + QLatin1Char('/') + QLatin1String(kAccessTableFolder) + QLatin1Char('/')
            + QLatin1String(kAccessTableFileName);
        AccessTableFile table = ReadAccessTableFile(path);
        // A path is set even when the file was refused, so the search stops there and the problem
        // is reported, rather than a less important folder's table being used silently.
        if (!table.path.isEmpty())
            return table;
    }
    return {};
}

AccessTableFile ReadAccessTableFile(const QString& path)
{
    AccessTableFile table;
    // Opened once, without waiting on a pipe; the checks look at what was opened, so the name
    // cannot be switched to another file between the check and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since later library calls may change errno.
        const int error = errno;
        // A missing file or folder is the normal case and leaves the path empty, so the search
        // goes on. Other errors, such as denied permission, count as a file found but not used.
        if (error != ENOENT && error != ENOTDIR) {
            table.path = path;
            table.problem = notUsed(path, QString::fromLocal8Bit(std::strerror(error)));
        }
        return table;
    }
    // Closes the descriptor on every return below. QFile is told not to close it, so it is closed
    // once.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    table.path = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        table.problem = notUsed(path, QStringLiteral("not a plain file"));
        return table;
    }
    // Mode 0644 passes for a file of root; 0664 is refused because the group may write.
    if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        table.problem = notUsed(path, QStringLiteral("owner %1, mode %2: it must belong to root and be writable by "
                                                     "no one else")
                                          .arg(st.st_uid)
                                          .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
        return table;
    }
    // A file of exactly 65536 bytes is still accepted.
    if (st.st_size > kMaxTableBytes) {
        table.problem = notUsed(path, QStringLiteral("larger than %1 bytes").arg(kMaxTableBytes));
        return table;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        table.problem = notUsed(path, file.errorString());
        return table;
    }
    // The read has its own limit because the file may have grown since its size was checked.
    table.entries = parseTable(file.read(kMaxTableBytes));
    return table;
}

// A key present with an empty value still counts as found, so the built-in entry is taken only
// when the key is absent. Slot 0 of the entries stays unused, which lets the level serve as the
// index.
AccessPasswords::AccessPasswords(uint8_t editionCode, const AccessEntries& replaced)
    : passwords_(hasPasswords(editionCode))
{
    if (!passwords_)
        return;
    for (int level = 1; level <= kMaxLevel; ++level)
        entries_[level] = replaced.value(entryKey(editionCode, level), defaultEntry(editionCode, level));
}

// Runs one slow derivation per usable entry until one matches, so a wrong password costs the most:
// up to eight in edition 0. If two levels share a password, the lower one is returned.
int AccessPasswords::levelOfPassword(const QString& text, QString* credential) const
{
    const QString typed = text.trimmed();
    if (!passwords_ || typed.isEmpty())
        return 0;
    for (int level = 1; level <= kMaxLevel; ++level) {
        Parsed entry;
        if (!parse(entries_[level], &entry))
            continue;  // no password for this level
        // Entries have their own salts and iteration counts, so a key derived for one level cannot
        // be reused for the next.
        const QByteArray key = deriveKey(typed, entry.salt, entry.iterations);
        if (sameBytes(checkOf(key), entry.value)) {
            // The credential repeats the entry's salt and iteration count, which levelOfCredential
            // needs to recognise the entry it came from.
            if (credential)
                *credential = compose(entry.iterations, entry.salt, key);
            return level;
        }
    }
    return -1;
}

// A table entry passed as a credential parses, but hashing its value once more does not give the
// entry's value, so knowing the table does not prove a level.
int AccessPasswords::levelOfCredential(const QString& credential) const
{
    Parsed given;
    if (!passwords_ || !parse(credential, &given))
        return 0;
    const QByteArray check = checkOf(given.value);
    for (int level = 1; level <= kMaxLevel; ++level) {
        Parsed entry;
        // Salt and iteration count must match as well, so replacing an entry with one from a new
        // salt makes credentials from the old entry give 0, even for the same password.
        if (parse(entries_[level], &entry) && entry.iterations == given.iterations && entry.salt == given.salt
            && sameBytes(check, entry.value))
            return level;
    }
    return 0;
}

// Checks the format alone: a table entry also passes, and no level is proved.
bool AccessPasswords::isCredential(const QString& text)
{
    Parsed p;
    return parse(text, &p);
}

bool AccessPasswords::matchesEntry(const QString& text, const QString& entry)
{
    const QString typed = text.trimmed();
    Parsed p;
    if (typed.isEmpty() || !parse(entry, &p))
        return false;
    return sameBytes(checkOf(deriveKey(typed, p.salt, p.iterations)), p.value);
}

// The iteration count must lie between 1000 and 200000, or parse will refuse the entry this makes.
QString AccessPasswords::makeEntry(const QString& password, int iterations)
{
    // 16 / 4 = 4 words of 32 bits, filled from the system's random source; their bytes become the
    // salt.
    std::array<quint32, kSaltBytes / 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const QByteArray salt(reinterpret_cast<const char*>(words.data()), kSaltBytes);
    // The password is trimmed because the checks trim what is typed; an entry made with outer
    // blanks could otherwise never match.
    return compose(iterations, salt, checkOf(deriveKey(password.trimmed(), salt, iterations)));
}

QString AccessPasswords::entryKey(uint8_t editionCode, int level)
{
    return QStringLiteral("Edition%1Level%2").arg(editionCode).arg(level);
}

// Edition 4 at level 5, for example, has no row and gives an empty text, which levelOfPassword
// skips.
QString AccessPasswords::defaultEntry(uint8_t editionCode, int level)
{
    for (const DefaultEntry& d : kDefaults) {
        if (d.edition == editionCode && d.level == level)
            return QString::fromLatin1(d.entry);
    }
    return {};
}

bool SaveAccess(SettingsStore& settings, uint8_t level, const QString& credential)
{
    const QString section = QStringLiteral("Properties");
    // Both values are written before the results are combined, so a failure of the first does not
    // keep the second from being tried. After false, one of the two may still have been stored.
    const bool a = settings.save(section, QStringLiteral("AccessPriority"), QString::number(level));
    const bool b = settings.save(section, QStringLiteral("Password"), credential);
    return a && b;
}

} // namespace vz
