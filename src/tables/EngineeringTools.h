#pragma once

// Widget-free rules of the vessel window's small companions: the control-flags register panel
// (register 2024, for engineers), the point editor "Turn on Volume" that works on the
// instrument's table registers step by step, and the volume assistant's texts.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace vz::tables {

// ---- Control-flags panel (register 2024) ---------------------------------------------------

inline const QString kActivationCaption = QStringLiteral("ActivationData:");

// "View Activation Status": the register's value, or nullopt after "Read failed.". Panel 1 is
// emptied first. retryWait: the wait after every attempt, ms.
std::optional<int> ViewActivationStatus(int32_t retryWait);
// "Change Activation Status" with the box's text: refuses an empty text and a number outside
// 0 to 65535, otherwise writes it (rounded, halves to even). True when written.
bool ChangeActivationStatus(const QString& text, int32_t retryWait);

// ---- Point editor ---------------------------------------------------------------------------

inline constexpr int kEditorPoints = 32;

// vPointTable: levels of points 0 to 31 (mm above the low level) in entries 0 to 31, their
// percentages x 100 in entries 32 to 63. Empty until Load fills it.
struct PointTable {
    bool filled = false;
    std::array<int64_t, 2 * kEditorPoints> values{};
    int64_t level(int point) const { return values[std::size_t(point)]; }
    int64_t percent(int point) const { return values[std::size_t(kEditorPoints + point)]; }
};

// The straight-line default from the span: equal level steps of span / 31 (rounded, halves to
// even); empty when low equals high.
PointTable DefaultPointTable(int low, int high);

// Load: reads the span (10 registers from 12) and builds the default table; empty when the read
// fails or the levels are equal.
PointTable LoadPointTable();

// A point number typed in the "Point: " box: a whole number from 1 to 32, else nullopt.
std::optional<int> PointNumber(const QString& text);

// "Read": the level and percentage of point n (1 to 32) from one read of 64 registers from
// 155; nullopt after the panel text "Read for volume " + text + " failed".
struct PointWords {
    int level = 0;
    int percent = 0;
};
std::optional<PointWords> ReadPoint(int n, const QString& pointText);

// "Write": all 64 words, one attempt each, the panel keeping the last outcome. Refused (nothing
// sent, a panel text) while the table is empty.
bool WritePointTable(const PointTable& table);

// Linearization_tbl of the Info database: the first 16 levels of a tank. No command offers
// them. Load gives the values read so far on a failure; Save is false on any failure.
std::array<float, 16> LoadLinearizationPoints(int32_t tankId, const QString& connectionString);
bool SaveLinearizationPoints(int32_t tankId, const PointTable& table, const QString& connectionString);

// ---- Volume assistant -------------------------------------------------------------------------

QString ParameterDefinitionsText();
QString VolumeUserGuideText();

}  // namespace vz::tables
