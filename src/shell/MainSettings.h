#pragma once

// The main window's settings: section "Properties" as its Load reads it and
// its Unload writes it, and section "Settings" (the window position, only
// read). A stored text is converted to its global's type; a missing key gives
// the key's default. A text that does not convert (not a number, out of the
// type's range) is reported through the error sink and also gives the
// default, so that a damaged settings file never stops the start.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vz {

class SettingsStore;

inline constexpr const char* kPropertiesSection = "Properties";
inline constexpr const char* kWindowSection = "Settings";
// The service switch in section "Properties" (0 off, default; any other number on).
inline constexpr const char* kServiceToolsKey = "ServiceTools";
// The start option that turns the service switch on for one run.
inline constexpr const char* kServiceToolsOption = "--service-tools";

// The run-time error of a conversion: 13 type mismatch, 6 overflow.
struct SettingError {
    int errNo = 0;
    QString description;
};

// A whole number in [min, max] from a stored text: blanks around it are
// ignored, "," or "." is the decimal mark, halves round to even.
std::optional<long long> WholeFromSetting(const QString& text, long long min, long long max, SettingError* error);
// A number; "," or "." as the decimal mark.
std::optional<double> NumberFromSetting(const QString& text, SettingError* error);
// "True"/"False" in any letter case, or a number (0 is False).
std::optional<bool> BoolFromSetting(const QString& text, SettingError* error);

// A text padded with blanks or cut to exactly n characters.
QString PadOrCut(const QString& text, int n);
// text padded with blanks to at least n characters; a longer text is kept whole (a host name cut
// to its field would name another host).
QString PadToWidth(const QString& text, int n);

// Reads keys of one section with their defaults; conversion failures go to
// the sink (error number, description naming the key and the text) and give
// the default.
class SettingsReader {
public:
    using ErrorSink = std::function<void(int errNo, const QString& description)>;

    SettingsReader(const SettingsStore& settings, const QString& section, ErrorSink onError);

    bool has(const QString& key) const;
    QString text(const QString& key, const QString& defaultValue = {}) const;
    long long whole(const QString& key, long long defaultValue, long long min, long long max) const;
    uint8_t byte(const QString& key, uint8_t defaultValue) const { return uint8_t(whole(key, defaultValue, 0, 255)); }
    int16_t int16(const QString& key, int16_t defaultValue) const
    {
        return int16_t(whole(key, defaultValue, INT16_MIN, INT16_MAX));
    }
    int32_t int32(const QString& key, int32_t defaultValue) const
    {
        return int32_t(whole(key, defaultValue, INT32_MIN, INT32_MAX));
    }
    double number(const QString& key, double defaultValue) const;
    bool boolean(const QString& key, bool defaultValue) const;
    // A value that converts but lies outside [min, max] (a list index, a
    // connection type) is reported and gives the default.
    long long inRange(const QString& key, long long defaultValue, long long min, long long max,
                      const QString& what) const;

private:
    void report(const QString& key, const QString& stored, const SettingError& error) const;

    const SettingsStore& settings_;
    QString section_;
    ErrorSink onError_;
};

// The access level at start and the stored credential. All of the start-up's trust in the
// level goes through here: the level is the one the stored "Password" proves against the
// edition's password table (AccessPasswords: built in, or from the system-wide file; never
// from these settings), 0 when it proves none. A stored "AccessPriority" that differs from it,
// and a system-wide file that may not be used, are reported. A password found stored in clear
// (an older settings file) is checked and replaced by its credential in the settings.
struct StartAccess {
    uint8_t level = 0;
    QString credential; // what "Password" holds afterwards
};
StartAccess ReadAccessPriority(SettingsStore& settings, uint8_t editionCode, const SettingsReader::ErrorSink& onError);

// The main window's position in twips (section "Settings"; defaults 0, 0, 2000).
struct WindowPosition {
    int leftTw = 0;
    int topTw = 0;
    int heightTw = 2000;
};
WindowPosition ReadWindowPosition(const SettingsStore& settings, const SettingsReader::ErrorSink& onError);

// The nine keys that the main window's Unload writes to section "Properties", in order.
inline constexpr std::array<const char*, 9> kUnloadKeys{"DeviceID",        "Settings",   "CommType",
                                                         "ResponseTime",    "TCPServerPortNo", "TCPServerTimeout",
                                                         "ProtocolID",      "InfoFilePath", "CheckIsPaused"};

// Writes the nine keys from the shell's and core's state; portSettings is the
// serial port's current settings text. False when a key could not be written.
bool SaveUnloadKeys(SettingsStore& settings, const QString& portSettings);

} // namespace vz
