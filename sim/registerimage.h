#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <optional>
#include <utility>

namespace vz::sim {

// The register contents of one simulated unit: 16-bit registers by address,
// sparse. A register never set reads 0. Addresses inside a declared invalid
// range do not exist on the unit: requests touching them get exception 02.
//
// Text form (one file per model in sim/images/):
//   # comment to the end of the line, anywhere
//   model 20                 optional header: the model code the image stands for
//   name Remote Corvatin     optional header: a display name
//   5 20                     address value   (address decimal or 0x hex,
//   0 0x0100                                  value 0..65535 decimal or 0x hex)
//   invalid 8192-65535       addresses that do not exist (a range or one address)
//   relaymodes 91 92 93      the registers of relay 1, 2, ... modes; the unit keeps the same
//                            modes one byte each in registers 51 to 53 (relay 1 the low byte
//                            of 51, relay 2 its high byte, ...), and a write to either place
//                            changes both
//   same 12 123              two registers that hold one value (the 4 mA point of the settings
//                            and of the live block): a write to either changes both, and the
//                            file must give both the same value
// A register may be set only once per file; a malformed line is an error that
// names the file and line.
class RegisterImage
{
public:
    struct Range {
        quint16 first = 0;
        quint16 last = 0;
    };

    // Parses text; `source` names it in error messages ("model05.txt:12: ...").
    static std::optional<RegisterImage> parse(const QString &text, const QString &source, QString *error);
    static std::optional<RegisterImage> load(const QString &path, QString *error);

    // Image of a model from `dir` (file "modelNN.txt", two digits at least).
    // A sub-kind (the switch kind of a remote switch) is written to register 6.
    static std::optional<RegisterImage> loadModel(const QString &dir, int model, QString *error,
                                                  std::optional<quint16> subKind = std::nullopt);
    static QString modelFileName(int model);

    // Where images are looked up when no folder is given: $VZ_SIM_IMAGES, then
    // "sim-images" next to or one level above the running program's folder, then the
    // folder the build copied them to. Empty when none exists.
    static QString defaultImageDir();

    quint16 value(quint16 address) const { return m_values.value(address, 0); }
    QVector<quint16> values(quint16 first, quint16 count) const;
    void setValue(quint16 address, quint16 value) { m_values.insert(address, value); }
    bool isSet(quint16 address) const { return m_values.contains(address); }
    QList<quint16> setAddresses() const { return m_values.keys(); }

    bool exists(quint16 address) const;
    bool allExist(quint16 first, quint16 count) const;
    void addInvalidRange(quint16 first, quint16 last);
    const QList<Range> &invalidRanges() const { return m_invalid; }

    std::optional<int> modelCode() const { return m_model; }
    void setModelCode(int model) { m_model = model; }
    QString name() const { return m_name; }

    // The registers of the relay modes, relay 1 first (empty: none kept twice).
    const QList<quint16> &relayModeRegisters() const { return m_relayModes; }
    void setRelayModeRegisters(const QList<quint16> &registers) { m_relayModes = registers; }
    // Pairs of registers that hold one value.
    const QList<std::pair<quint16, quint16>> &sameRegisters() const { return m_same; }
    // Stores a written value, and the same value (or relay mode) at its other place.
    void storeWrite(quint16 address, quint16 written);

    static constexpr quint16 kPackedRelayModes = 51;  // 51 to 53, one relay mode per byte

private:
    QMap<quint16, quint16> m_values;
    QList<Range> m_invalid;
    std::optional<int> m_model;
    QString m_name;
    QList<quint16> m_relayModes;
    QList<std::pair<quint16, quint16>> m_same;
};

} // namespace vz::sim
