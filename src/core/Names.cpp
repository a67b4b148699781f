/*
 * Translates between the numeric codes of instruments and editions and the texts shown for them,
 * and supplies window captions, option lists and a few small code tables. Some names depend on the
 * shell state, which is read afresh on every call: the transducer frequency decides the name of
 * model 0, and the edition code decides those of model 11 and brand 7. The captions compare
 * against these same model names, so they follow that state too. Texts that hold numbers go
 * through LeadingNumber, so a unit after the number does no harm.
 */
#include "core/Names.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/ShellState.h"

#include <array>
#include <utility>

namespace vz {

namespace {

// The edition whose product name replaces "TDR" and whose brand 7 is "ZRX".
constexpr uint8_t kEditionZrx = 10;
// Transducer frequency of the sonar-series sensor, in kHz.
constexpr int32_t kSonarSeriesKHz = 151;

// Ignores case, unlike the table look-ups in ModelCodeFromName.
bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QString ModelNameFromCode(int32_t modelCode)
{
    switch (modelCode) {
    case 0:
        return shell().identity.TxFrequency == kSonarSeriesKHz ? QStringLiteral("Sonar Series")
                                                              : QStringLiteral("Acoustic Wave");
    case 1: return QStringLiteral("Quorl Sonar");
    case 2: return QStringLiteral("Tessalo");
    case 3: return QStringLiteral("Laser");
    case 4: return QStringLiteral("Vadromex");
    case 5: return QStringLiteral("VellLink");
    case 6: return QStringLiteral("Sequencer");
    case 7: return QStringLiteral("Gantorel");
    case 8: return QStringLiteral("Brevan Flow");
    case 9: return QStringLiteral("Position Slave");
    case 11:
        return shell().gbyEditionCode == kEditionZrx ? QStringLiteral("KELTA VOX GWR") : QStringLiteral("TDR");
    case 19: return QStringLiteral("Dual Sensor");
    case 20: return QStringLiteral("Remote Corvatin");
    case 21: return QStringLiteral("Corvatin Admittance");
    case 22: return QStringLiteral("Corvatin Vibration");
    case 23: return QStringLiteral("Corvatin Conductivity");
    case 24: return QStringLiteral("Microwave BlockChute");
    case 25: return QStringLiteral("Microwave Doppler");
    case 26: return QStringLiteral("Corvatin Acoustic Wave");
    case 100: return QStringLiteral("VEZ");
    // Codes 10 and 12 to 18 end here, and so do the switch codes 2021 to 2026 that
    // ModelCodeFromName returns.
    default: return QStringLiteral("Unknown");
    }
}

// Not the inverse of ModelNameFromCode: "Corvatin Vibration" without a suffix gives -1, and
// "Corvatin Acoustic Wave" gives 2026, although code 26 displays that name. The shell state plays
// no part, so both names of code 0 and both names of code 11 are accepted in any edition.
int32_t ModelCodeFromName(const QString& name)
{
    // Exact, case-sensitive comparisons; the first match counts.
    static const std::array<std::pair<const char*, int32_t>, 12> kBeforeGwr{{
        {"Sonar Series", 0},
        {"Acoustic Wave", 0},
        {"Quorl Sonar", 1},
        {"Tessalo", 2},
        {"Laser", 3},
        {"Vadromex", 4},
        {"VellLink", 5},
        {"Sequencer", 6},
        {"Gantorel", 7},
        {"Brevan Flow", 8},
        {"Position Slave", 9},
        {"TDR", 11},
    }};
    // No text occurs twice in the two tables, so the order of the entries does not affect the
    // result. Two texts share code 2026.
    static const std::array<std::pair<const char*, int32_t>, 14> kAfterGwr{{
        {"Dual Sensor", 19},
        {"Corvatin Admittance Remote", 2021},
        {"Corvatin Vibration Remote", 2022},
        {"Corvatin Conductivity Remote", 2023},
        {"Microwave BlockChute Remote", 2024},
        {"Microwave Doppler Remote", 2025},
        {"Corvatin Acoustic Wave", 2026},
        {"Corvatin Acoustic Wave Switch", 2026},
        {"Corvatin Admittance Smart", 21},
        {"Corvatin Vibration Smart", 22},
        {"Corvatin Conductivity Smart", 23},
        {"Microwave BlockChute Smart", 24},
        {"Microwave Doppler Smart", 25},
        {"VEZ", 100},
    }};
    for (const auto& [text, code] : kBeforeGwr) {
        if (name == QLatin1String(text))
            return code;
    }
    // The guided-wave radar's edition name is the one comparison made in capitals.
    if (name.toUpper() == QLatin1String("KELTA VOX GWR"))
        return 11;
    for (const auto& [text, code] : kAfterGwr) {
        if (name == QLatin1String(text))
            return code;
    }
    return -1;
}

// Brand codes and edition codes are separate numberings: "JQD" is brand 4 here but edition 7 in
// EditionMakerName.
QString GetBrandName(int16_t brandCode)
{
    switch (brandCode) {
    case 0: return QStringLiteral("Vell");
    case 1: return QStringLiteral("iKARN");
    case 2: return QStringLiteral("M.Q.Z");
    case 3: return QStringLiteral("Mervalon");
    case 4: return QStringLiteral("JQD");
    case 5: return QStringLiteral("NLR-Vell");
    case 6: return QStringLiteral("OSTREL");
    case 7: return shell().gbyEditionCode == kEditionZrx ? QStringLiteral("ZRX") : QStringLiteral("Pirtan");
    default: return QStringLiteral("N/A");
    }
}

QString EditionMakerName(int editionCode)
{
    // The position in this array is the edition code, so entry 10 has to stay in step with
    // kEditionZrx.
    static const std::array<const char*, 11> kMakers{
        "Vell", "Kestine", "KAV", "DRQ", "Mervalon", "Sarvent", "Tonalex", "JQD", "NLR Vell", "Pirtan", "ZRX"};
    // The range is checked before the cast, because a negative code would turn into a huge index.
    return editionCode >= 0 && editionCode < int(kMakers.size()) ? QString::fromLatin1(kMakers[size_t(editionCode)])
                                                                  : QStringLiteral("Not Known");
}

QString GetEditionMakerName()
{
    return EditionMakerName(shell().gbyEditionCode);
}

QString GetFormTitle(int16_t menuNo, const QString& modelName)
{
    // These are the names the current state yields. At 151 kHz model 0 is called "Sonar Series",
    // so "Acoustic Wave" does not match then and menu 0 gives "Quick Start".
    const bool levelOrGwr = sameText(modelName, ModelNameFromCode(0)) || sameText(modelName, ModelNameFromCode(11));
    switch (menuNo) {
    case 0:
        return levelOrGwr ? QStringLiteral("Quick Set") : QStringLiteral("Quick Start");
    case 1:
        // Searching for part of the name also catches the forms with " Remote" or " Smart" after
        // it, and "Remote Corvatin"; model 5 has to match as a whole.
        return modelName.contains(QLatin1String("Corvatin"), Qt::CaseInsensitive)
                || modelName.contains(QLatin1String("Microwave"), Qt::CaseInsensitive)
                || sameText(modelName, ModelNameFromCode(5))
            ? QStringLiteral("Advanced Setup")
            : QStringLiteral("Output Adjustment");
    case 2:
        return levelOrGwr ? QStringLiteral("Advanced Setup") : QStringLiteral("Tx Setup");
    case 3:
        return sameText(modelName, ModelNameFromCode(11)) ? QStringLiteral("TDR Setup") : QStringLiteral("Tracking");
    case 4:
        return QStringLiteral("Factory");
    case 10:
        return QStringLiteral("Info");
    default:
        return {};
    }
}

int16_t GetGn4Value(int16_t index)
{
    static constexpr std::array<int16_t, 6> kGn4{187, 112, 75, 37, 15, 8};
    // Index 0 gives 187 and index 5 gives 8; the check keeps any other index from reading outside
    // the table.
    return index >= 0 && index < int16_t(kGn4.size()) ? kGn4[static_cast<size_t>(index)] : int16_t(-1);
}

int16_t SpeedIndexFromBaud(const QString& speed)
{
    static constexpr std::array<double, 6> kBauds{1200, 4800, 9600, 19200, 38400, 57600};
    const double baud = LeadingNumber(speed);
    for (size_t i = 0; i < kBauds.size(); ++i) {
        // Exact comparison of doubles works here because whole numbers of this size are held
        // exactly. "9600 baud" gives index 2; a text without a number reads as 0, matches no entry
        // and gives -1.
        if (baud == kBauds[i])
            return int16_t(i);
    }
    return -1;
}

QStringList GetFailSafeList()
{
    // The order is part of the stored data: "LstKnown" is 3 and "4.00mA" is 4, so a new entry
    // placed anywhere but at the end would change the meaning of values already saved.
    return {QStringLiteral("3.50mA"), QStringLiteral("3.80mA"), QStringLiteral("20.20mA"),
            QStringLiteral("LstKnown"), QStringLiteral("4.00mA"), QStringLiteral("20.00mA")};
}

QStringList GetBaudRateList()
{
    // The last entry is the instruments' own "921000", not 921600.
    return {QStringLiteral("1200"),  QStringLiteral("4800"),  QStringLiteral("9600"),   QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200"), QStringLiteral("921000")};
}

QStringList GetTimeoutList()
{
    // Entry 0 reads 10 ms; the reply time-out it selects is 20 ms.
    QStringList list{QStringLiteral("10") + QStringLiteral(" mS")};
    // Entry n reads n * 100 mS, so entry 40 is "4000 mS" and the list has 41 entries.
    for (int n = 1; n <= 40; ++n)
        list << QString::number(n * 100) + QStringLiteral(" mS");
    return list;
}

int32_t GetMNumberIndex(const QString& firmwareNumber)
{
    const double n = RoundHalfEven(LeadingNumber(firmwareNumber));
    // 1155 gives (31 - 30) / 2 = 0.5 and so row 0, while 1165 gives 1.5 and so row 2. A text
    // without a number reads as 0 and gives row -115, so callers have to check the lower bound as
    // well as the upper one.
    const double row = RoundHalfEven(((n - 1000.0) / 5.0 - 30.0) / 2.0);
    // A number beyond the 32-bit range gives a row no table has.
    if (row < -2147483648.0 || row > 2147483647.0)
        return -1;
    // The range check has to come first, since converting a double that does not fit the integer
    // is undefined in C++.
    return static_cast<int32_t>(row);
}

} // namespace vz
