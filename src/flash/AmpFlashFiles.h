#pragma once

// Choosing and checking the amplifier's programming file. Amplifier files carry the extension
// ".pga"; their names begin with the prefix of the unit family, followed in the branded
// editions by "_" and the edition's file code, and hold the firmware version as "v0" and three
// digits (ZAV_PRTv0581.pga: version 5.81). The open-file dialog is pre-set to the names that
// fit the identified model; the prefix test afterwards looks for the prefix anywhere in the
// name; the version is read from the name. Only the file name is looked at, never the folder.

#include <QString>

#include <cstdint>
#include <optional>

namespace vz::flash {

// The brand word and file code an edition offers its amplifier files under.
struct AmpFileBrand {
    QString brand;  // "Pirtan"
    QString code;   // "PRT"; empty in the maker's own edition (0)
};

// The edition's brand word and file code; none for editions 1, 2 and 3 (and codes outside
// 0 to 10), which offer no amplifier file.
std::optional<AmpFileBrand> AmpFileBrandForEdition(int editionCode);

// The dialog's pattern (its initial file name) and filter for a model, or none for a model
// without a family (the invalid-model questions follow).
struct AmpFileDialog {
    QString pattern;  // "ZAV_PRT*.pga"
    QString filter;   // "Pirtan ZAV Program Files (*.PGA)|*.pga"
};
std::optional<AmpFileDialog> AmpFileDialogFor(int32_t version, int32_t model, const AmpFileBrand& brand,
                                              bool smartTdr, bool converting, bool isRemoteSwitch);

// The prefix a model's files carry (empty for a model without a family).
QString AmpFilePrefix(int32_t model, bool smartTdr, bool converting, bool isRemoteSwitch);

// The file name of a path: what follows the last "/" or "\".
QString FileNameOfPath(const QString& path);

// The dialog for the model, the invalid-model questions for a model without a family; the
// chosen full path, or empty when none was chosen (cancelled, wrong extension, or No to a
// question: "Invalid Model detected." on panel 1).
QString SelectAmpFlashFile(int32_t version, int32_t model, const AmpFileBrand& brand, bool smartTdr,
                           bool converting);

// True when the file name fits the model: at access levels 4 and 5 any file; otherwise the
// model's prefix anywhere in the name (case-sensitive). False for a model without a prefix.
bool CheckFlashFilePrefix(const QString& path, int32_t model, bool smartTdr, bool converting);

// The version number of the name (v0581 gives 581); 0 for an empty name; -1 with the message
// box when the four characters after the first "v0" (or the name's first four characters when
// there is none) are not a number.
int32_t GetFileSoftwareVersion(const QString& fileName);

// The open-file dialog titled "Open" (the main window's FileOpen while there is one): the chosen
// path, empty when none was chosen or its extension is not the filter's last three characters.
QString OpenProgrammingFile(const QString& filter, const QString& pattern);

}  // namespace vz::flash
