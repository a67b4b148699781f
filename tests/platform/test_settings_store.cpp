#include "platform/system/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using vz::SettingsStore;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

} // namespace

TEST(SettingsStore, SavedValuesReadBackFromANewStore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    {
        auto s = SettingsStore::atFile(path);
        EXPECT_TRUE(s.save("Properties", "CommSettings", "19200,N,8,1"));
        EXPECT_TRUE(s.save("Properties", "CommType", "2"));
        EXPECT_TRUE(s.save("Settings", "MainLeft", "1500"));
    }
    auto s = SettingsStore::atFile(path);
    EXPECT_EQ(s.get("Properties", "CommSettings"), "19200,N,8,1");
    EXPECT_EQ(s.getNumber("Properties", "CommType", 0), 2);
    EXPECT_EQ(s.getNumber("Settings", "MainLeft", 0), 1500);
    // Sections keep keys apart.
    EXPECT_EQ(s.get("Settings", "CommType", "none"), "none");
    EXPECT_TRUE(s.errorText().isEmpty());
    // Credentials and a modem password live here: only the owner may read them.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(SettingsStore, MissingOrGarbageValuesGiveTheDefault)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "s.ini", "[Properties]\nCommType=abc\nResponseTime=\nUnits= 1 \n");
    auto s = SettingsStore::atFile(path);
    EXPECT_EQ(s.getNumber("Properties", "CommType", 7), 7);
    EXPECT_EQ(s.getNumber("Properties", "ResponseTime", 3), 3);
    EXPECT_EQ(s.getNumber("Properties", "Units", 0), 1);
    EXPECT_EQ(s.getNumber("Properties", "Missing", -4), -4);
    EXPECT_EQ(s.get("Nowhere", "Nothing", "d"), "d");
}

TEST(SettingsStore, UnreadableFileGivesDefaultsAndSaysSo)
{
    QTemporaryDir dir;
    // A folder where the file should be cannot be read by anyone, root included.
    const QString path = dir.filePath("s.ini");
    ASSERT_TRUE(QDir().mkpath(path + "/inner"));
    auto s = SettingsStore::atFile(path);
    EXPECT_EQ(s.getNumber("Properties", "CommType", 0), 0);
    EXPECT_EQ(s.get("Properties", "CommSettings", "19200,N,8,1"), "19200,N,8,1");
    EXPECT_FALSE(s.errorText().isEmpty());
    EXPECT_FALSE(s.save("Properties", "CommType", "1"));
}

TEST(SettingsStore, UnwritableFolderFailsTheSaveWithAText)
{
    QTemporaryDir dir;
    // A path below a plain file can never be created, whoever runs the test.
    const QString blocker = writeFile(dir, "file", "x");
    auto s = SettingsStore::atFile(blocker + "/sub/s.ini");
    EXPECT_FALSE(s.save("Properties", "CommType", "1"));
    EXPECT_TRUE(s.errorText().contains("CommType"));
}

// A settings file that is there but could not be read is never written over: every save is
// refused with the reading's own text (what is wrong and what to do), and the file stays as
// it was, so the user's settings are still there once it is put right.
TEST(SettingsStore, AFileThatCouldNotBeReadIsNeverWrittenOver)
{
    struct Case {
        const char* what;
        QByteArray content;          // the file's bytes; empty: a folder stands in its place
        QFile::Permissions mode;     // the file's permissions
        const char* said;
    };
    const QFile::Permissions ownerRw = QFile::ReadOwner | QFile::WriteOwner;
    const Case cases[] = {
        {"a folder in its place", {}, ownerRw, "cannot be read"},
        {"no read permission", "[Properties]\nCommType=2\n", QFile::WriteOwner, "cannot be read"},
        {"damaged", "[Properties\nCommType=2\n", ownerRw, "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("s.ini");
        if (c.content.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(path + "/inner"));
        } else {
            writeFile(dir, "s.ini", c.content);
            ASSERT_TRUE(QFile::setPermissions(path, c.mode));
            // Root reads a file whatever its permissions: that case is then not one.
            if (!(c.mode & QFile::ReadOwner) && ::access(QFile::encodeName(path).constData(), R_OK) == 0)
                continue;
        }
        auto s = SettingsStore::atFile(path);
        ASSERT_TRUE(s.couldNotRead());
        const QString why = s.errorText();
        EXPECT_TRUE(why.contains(path + " " + c.said)) << why.toStdString();
        EXPECT_TRUE(why.contains("no setting is saved")) << why.toStdString();
        EXPECT_TRUE(why.contains("start the program again")) << why.toStdString();

        EXPECT_FALSE(s.save("Properties", "CommType", "1"));
        EXPECT_FALSE(s.save("Settings", "MainLeft", "1500"));
        EXPECT_EQ(s.errorText(), why);
        if (c.content.isEmpty()) {
            EXPECT_TRUE(QFileInfo(path).isDir());
            EXPECT_EQ(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"inner"});
        } else {
            QFile::setPermissions(path, ownerRw);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.content);
        }
    }
}

// A settings file is damaged when it holds NUL bytes or nothing but lines that set no value;
// Qt's reader takes most such files without a complaint and gives the defaults. A damaged file
// is treated as one that could not be read: said, and never written over. A file with nothing
// to read (empty, blank lines, comments, section headers) is a fresh user's and is used; so is
// one with a setting line among junk, since Qt reads that setting from it.
TEST(SettingsStore, AFileThatHoldsNoSettingIsDamagedAndKeptButAnEmptyOneIsUsed)
{
    // Bytes that look random but are the same on every run.
    const auto noise = [](bool withNul) {
        QByteArray bytes;
        quint32 x = 2463534242u;
        while (bytes.size() < 4096) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            const char c = char(x & 0xff);
            // Without NUL bytes and brackets, Qt's reader takes the noise for keys without a complaint.
            if (!withNul && (c == '\0' || c == '[' || c == ']'))
                continue;
            bytes += c;
        }
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray content;
        bool damaged;
    };
    const QByteArray valid = "[Properties]\nCommType=2\n";
    const Case cases[] = {
        {"NUL bytes", QByteArray(4096, '\0'), true},
        {"random bytes", noise(true), true},
        {"random bytes without a NUL byte", noise(false), true},
        {"settings followed by NUL bytes", valid + QByteArray(4096, '\0'), true},
        {"text without a setting", "these are not\r\nsettings at all\r\n", true},
        {"empty", "", false},
        {"blank lines", "\n  \r\n\t\n", false},
        {"comments only", "; written by hand\n# another comment\n", false},
        {"a section without keys", "[Properties]\n", false},
        {"valid", valid, false},
        {"a setting among junk", "\x01\x02junk\n" + valid + "\x7fmore junk\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SettingsStore::looksDamaged(c.content), c.damaged);
        QTemporaryDir dir;
        const QString path = writeFile(dir, "s.ini", c.content);
        auto s = SettingsStore::atFile(path);
        EXPECT_EQ(s.couldNotRead(), c.damaged) << s.errorText().toStdString();
        if (c.damaged) {
            EXPECT_EQ(s.errorText(), "The settings file " + path
                                         + " is damaged; defaults are used and no setting is saved. Make it a file "
                                           "you can read and write (or remove it) and start the program again.");
            EXPECT_EQ(s.getNumber("Properties", "CommType", 0), 0);
            EXPECT_FALSE(s.save("Properties", "CommType", "1"));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), c.content);
        } else {
            EXPECT_TRUE(s.errorText().isEmpty()) << s.errorText().toStdString();
            EXPECT_EQ(s.getNumber("Properties", "CommType", 0), c.content.contains("CommType=2") ? 2 : 0);
            EXPECT_TRUE(s.save("Properties", "ResponseTime", "3"));
            EXPECT_EQ(SettingsStore::atFile(path).getNumber("Properties", "ResponseTime", 0), 3);
        }
    }
}
