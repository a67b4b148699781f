#pragma once

// An Info database file made for a test and then changed, as an older or damaged file would be.

#include "db/DatabaseFiles.h"
#include "platform/system/Database.h"

#include <QFile>

#include <gtest/gtest.h>

#include <initializer_list>

namespace vz::test {

// Makes a new Info database at `path` and runs `statements` on it, closing it again.
inline void makeInfoDatabase(const QString& path, std::initializer_list<const char*> statements)
{
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
    for (const char* sql : statements)
        ASSERT_TRUE(db.exec(sql)) << sql;
}

// Makes the database file at `path` one that can be read but not written, for any user root
// too: its header's write version is set beyond what the engine writes.
inline void makeWriteLocked(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(18));
    ASSERT_EQ(file.write(QByteArray(1, char(3))), 1);
}

}  // namespace vz::test
