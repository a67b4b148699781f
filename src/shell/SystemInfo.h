#pragma once

// The about window's "System Info" button: the system-information tool is found through two
// places of the system's registry of settings ("PATH" of the tool's key, else the folder of
// "Shared Tools Location" holding "\MSINFO32.EXE") and started, or the user is told that it is
// unavailable. The registry, the file test and the start of a program are passed in, so the
// rules can be checked without them.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vz {

// One registry value as stored: its type and its bytes.
struct RegistryValue {
    static constexpr uint32_t kString = 1;  // REG_SZ
    static constexpr uint32_t kDword = 4;   // REG_DWORD
    uint32_t type = kString;
    QByteArray data;
};

// Reads one value of a key under HKEY_LOCAL_MACHINE; nothing when the key or value is missing.
using RegistryReader = std::function<std::optional<RegistryValue>(const QString& keyName, const QString& valueName)>;

// GetKeyValue: true with KeyVal the value's text (a trailing NUL dropped; a REG_DWORD as its
// decimal number; any other type leaves KeyVal as passed); false with KeyVal "" when the key or
// value cannot be read.
bool GetKeyValue(const RegistryReader& reader, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

struct SysInfoPlatform {
    RegistryReader registry;
    std::function<bool(const QString& path)> fileExists;
    std::function<bool(const QString& path)> start;  // false when the program cannot be started
};

// This system's: it has no registry of that kind, so the tool's "PATH" is the first
// system-information program found on the search path (none: nothing found).
SysInfoPlatform SystemSysInfoPlatform();

inline const QString kSysInfoUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// StartSysInfo: starts the tool, or shows the box "System Information Is Unavailable At This Time".
void StartSysInfo(const SysInfoPlatform& platform);

} // namespace vz
