#pragma once

// What the logger's tests share: a settings file, a start folder of their own (the Data
// database lives there), clean state objects and a recording status panel.

#include "Installed.h"

#include "core/ConnectionString.h"
#include "core/CoreState.h"
#include "core/ShellState.h"
#include "platform/system/Database.h"
#include "platform/system/SettingsStore.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vz::test {

// A file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct LoggerFixture : ::testing::Test {
    QTemporaryDir dir;
    QString iniPath = dir.filePath(QStringLiteral("settings.ini"));
    SettingsStore store = SettingsStore::atFile(iniPath);
    ScopedStatus status;

    void SetUp() override
    {
        ShellState::reset();
        CoreState::reset();
        shell().gsBaseDir = dir.path();
    }
    void TearDown() override
    {
        ShellState::reset();
        CoreState::reset();
    }
    // The INI file as another reader sees it.
    QString stored(const QString& key) const
    {
        return QSettings(iniPath, QSettings::IniFormat).value(QStringLiteral("HDSettings/") + key).toString();
    }
    bool storedHas(const QString& key) const
    {
        return QSettings(iniPath, QSettings::IniFormat).contains(QStringLiteral("HDSettings/") + key);
    }
    void storeText(const QString& key, const QString& text) { ASSERT_TRUE(store.save("HDSettings", key, text)); }
    // The path of the Data database of the start folder.
    static QString dataPath() { return Database::dataSourceOf(GetConnectionString(QStringLiteral("Data"))); }
};

} // namespace vz::test
