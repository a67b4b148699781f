/*
 * Turns a unit's model and the edition into an open-file dialog, then checks the chosen name
 * against the same model. One table maps a model to its file prefix and filter words, and both the
 * dialog and the later prefix test draw on it, so the two agree. A model the table lacks goes
 * through two confirming questions to an unrestricted dialog. An empty path stands for every way
 * of ending without a file. The remote-switch flag is read from shared state, so the identity read
 * must have set it before a file is selected or checked.
 */
#include "flash/AmpFlashFiles.h"

#include "core/Names.h"
#include "core/ShellState.h"
#include "params/ParamState.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "shell/MainShell.h"

#include <QFileInfo>

#include <array>

namespace vz::flash {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// OpenProgrammingFile takes the wanted extension from a filter's last three characters, so this
// text must go on ending in "pga".
const QString kFilesTail = QStringLiteral(" Program Files (*.PGA)|*.pga");
// Compared with the raw version number, which for models other than 2 is a hundred times the
// displayed one: 374 stands for 3.74.
constexpr int32_t kOldSoftwareBelow = 374;

struct Family {
    QString prefix;
    QString filterWords;  // between the brand word and " Program Files"
};

std::optional<Family> familyOf(int32_t model, bool smartTdr, bool converting, bool isRemoteSwitch)
{
    switch (model) {
    case -1: return Family{QStringLiteral("Rep"), QStringLiteral(" Repair")};
    case 0: return Family{QStringLiteral("ZAV"), QStringLiteral(" ZAV")};
    case 1: return Family{QStringLiteral("QRL"), QStringLiteral(" Sonar")};
    case 2: return Family{QStringLiteral("TWQ"), QStringLiteral(" Tessalo")};
    case 3: return Family{QStringLiteral("LAS"), QStringLiteral(" Laser")};
    case 4: return Family{QStringLiteral("Vadromex"), QStringLiteral(" Vadromex")};
    case 5: return Family{QStringLiteral("VellLink"), QStringLiteral(" VellLink")};
    case 7: return Family{QStringLiteral("GTS"), QStringLiteral(" Gantorel")};
    case 8: return Family{QStringLiteral("FLOW"), QStringLiteral(" Flow")};
    case 9: return Family{QStringLiteral("SLAVE"), QStringLiteral(" Slave")};
    // The converting flag counts only for a smart TDR: smart gives TDS, smart and converting gives
    // TDP, and a remote TDR gives ZAV whatever the flag says.
    case 11:
        if (!smartTdr)
            return Family{QStringLiteral("ZAV"), QStringLiteral(" Remote TDR")};
        return converting ? Family{QStringLiteral("TDP"), QStringLiteral(" Smart2Remote TDR")}
                          : Family{QStringLiteral("TDS"), QStringLiteral(" Smart TDR")};
    case 19: return Family{QStringLiteral("ZAV"), QStringLiteral(" Dual Sensor")};
    case 20: return Family{QStringLiteral("CSA"), QStringLiteral(" Remote Corvatin Switch")};
    default: break;
    }
    // On a remote switch the identity read replaces the model with the sub-model from a register,
    // so the model alone no longer tells the two kinds apart. Model 23 gives CSA with the flag set
    // and CSS without it.
    if (model >= 21 && model <= 26)
        return Family{isRemoteSwitch ? QStringLiteral("CSA") : QStringLiteral("CSS"),
                      QStringLiteral(" Smart ") + ModelNameFromCode(model)};
    // Codes in the gaps, such as 6 or 10, end here and lead to the invalid-model questions.
    return std::nullopt;
}

QString patternFor(const QString& prefix, const AmpFileBrand& brand)
{
    // Prefix ZAV with code PRT gives "ZAV_PRT*.pga"; with an empty code the underscore goes too,
    // giving "ZAV*.pga".
    return brand.code.isEmpty() ? prefix + QStringLiteral("*.pga") : prefix + QLatin1Char('_') + brand.code + QStringLiteral("*.pga");
}

// The naming help of the second invalid-model question.
QString namingHelp(const AmpFileBrand& brand)
{
    // The array's size is written out, so a line added here needs the 12 raised with it.
    static const std::array<std::pair<const char*, const char*>, 12> kLines{{
        {"- Brevan AW Series: ", "ZAV"},
        {"- Sonar Quorl Series: ", "QRL"},
        {"- Tessalo Series: ", "TWQ"},
        {"- Laser Series: ", "LAS"},
        {"- Vadromex Series: ", "Vadromex"},
        {"- Gantorel Series: ", "GTS"},
        {"- Brevan Flow Series: ", "FLOW"},
        {"- Slave Position Series: ", "SLAVE"},
        {"- TDR Remote Series: ", "ZAV"},
        {"- TDR Smart Series: ", "TDS"},
        {"- Corvatin Remote Switch: ", "CSA"},
        {"- Corvatin Smart Switch: ", "CSS"},
    }};
    QString text = QStringLiteral("Select flash file name according to model:") + kCrLf;
    for (const auto& [label, prefix] : kLines)
        text += QLatin1String(label) + patternFor(QLatin1String(prefix), brand) + kCrLf;
    return text + kCrLf + QStringLiteral("Select Yes to continue flash, No to stop flash.") + kCrLf;
}

// Returns the empty path that makes the caller end the command, so either question can return this
// directly.
QString invalidModel()
{
    StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("Invalid Model detected."));
    return {};
}

}  // namespace

// No value and an empty code differ: the first ends the file choice without a dialog, the second
// only leaves the code out of the pattern.
std::optional<AmpFileBrand> AmpFileBrandForEdition(int editionCode)
{
    switch (editionCode) {
    case 0: return AmpFileBrand{QStringLiteral("Vell"), QString()};
    case 4: return AmpFileBrand{QStringLiteral("Mervalon"), QStringLiteral("MVN")};
    case 5: return AmpFileBrand{QStringLiteral("Sarvent"), QStringLiteral("iKARN")};
    case 6: return AmpFileBrand{QStringLiteral("MARUNEL"), QStringLiteral("MQZ")};
    case 7: return AmpFileBrand{QStringLiteral("JQD"), QStringLiteral("JQD")};
    case 8: return AmpFileBrand{QStringLiteral("NLR Vell"), QStringLiteral("NANL")};
    case 9:
    case 10: return AmpFileBrand{QStringLiteral("Pirtan"), QStringLiteral("PRT")};
    default: return std::nullopt;
    }
}

QString AmpFilePrefix(int32_t model, bool smartTdr, bool converting, bool isRemoteSwitch)
{
    const std::optional<Family> family = familyOf(model, smartTdr, converting, isRemoteSwitch);
    return family ? family->prefix : QString();
}

std::optional<AmpFileDialog> AmpFileDialogFor(int32_t version, int32_t model, const AmpFileBrand& brand,
                                              bool smartTdr, bool converting, bool isRemoteSwitch)
{
    // Tested first because a unit that did not answer has model -1 and version 0, which the
    // old-software test below would also accept.
    if (model == -1)
        return AmpFileDialog{patternFor(QStringLiteral("Rep"), brand), brand.brand + QStringLiteral(" Repair") + kFilesTail};
    // Old software: any file of the edition.
    if (version < kOldSoftwareBelow && (model < 20 || model >= 26) && model != 5) {
        // Version 360 of model 1 lands here, while model 5 and models 20 to 25 keep their family's
        // pattern at any version. Only the dialog is wider: the prefix test still asks for the
        // family prefix.
        const QString pattern = brand.code.isEmpty() ? QStringLiteral("*.pga") : brand.code + QStringLiteral("*.pga");
        return AmpFileDialog{pattern, brand.brand + kFilesTail};
    }
    const std::optional<Family> family = familyOf(model, smartTdr, converting, isRemoteSwitch);
    if (!family)
        return std::nullopt;
    return AmpFileDialog{patternFor(family->prefix, brand), brand.brand + family->filterWords + kFilesTail};
}

QString FileNameOfPath(const QString& path)
{
    // A separator that is absent gives -1, so a bare name has cut -1 and is returned whole from
    // position 0.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString OpenProgrammingFile(const QString& filter, const QString& pattern)
{
    // The main window's answer is passed on as it comes; the extension test below covers only the
    // prompt's path.
    if (MainShell* main = MainShell::current())
        return main->FileOpen(filter, pattern);
    const QString path = Prompts::instance().openFile(QStringLiteral("Open"), filter, pattern);
    const QString name = FileNameOfPath(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The comparison is case-sensitive: with a filter ending in "pga", "ZAV.PGA" counts as no
    // choice.
    if (path.isEmpty() || dot < 0 || name.mid(dot + 1) != filter.right(3))
        return {};
    return path;
}

QString SelectAmpFlashFile(int32_t version, int32_t model, const AmpFileBrand& brand, bool smartTdr, bool converting)
{
    if (const std::optional<AmpFileDialog> dialog =
            AmpFileDialogFor(version, model, brand, smartTdr, converting, GetIsRemoteSwitch()))
        return OpenProgrammingFile(dialog->filter, dialog->pattern);

    Prompts& prompts = Prompts::instance();
    const QString title = QStringLiteral("Selection of Flash File");
    const QString first = QStringLiteral("Model detected is invalid.") + kCrLf + kCrLf
                          + QStringLiteral("Warning: Device may not work properly if it flashed with incorrect file.")
                          + kCrLf + kCrLf + QStringLiteral("Do you want to continue?") + kCrLf + kCrLf
                          + QStringLiteral("Select Yes to continue flash, No to stop flash.") + kCrLf;
    if (prompts.message(first, Prompts::YesNo, Prompts::NoIcon, title) != Prompts::Yes)
        return invalidModel();
    if (prompts.message(namingHelp(brand), Prompts::YesNo, Prompts::NoIcon, title) != Prompts::Yes)
        return invalidModel();
    // The file picked here still meets CheckFlashFilePrefix in the caller, which refuses a model
    // without a family except at access levels 4 and 5.
    return OpenProgrammingFile(brand.brand + kFilesTail, QStringLiteral("*.pga"));
}

bool CheckFlashFilePrefix(const QString& path, int32_t model, bool smartTdr, bool converting)
{
    const uint8_t level = shell().gbyAccessPriority;
    if (level == 4 || level == 5)
        return true;
    const QString prefix = AmpFilePrefix(model, smartTdr, converting, GetIsRemoteSwitch());
    // Needed because every string contains the empty string: without this test a model without a
    // family would accept any file.
    if (prefix.isEmpty())
        return false;
    return FileNameOfPath(path).contains(prefix, Qt::CaseSensitive);
}

int32_t GetFileSoftwareVersion(const QString& fileName)
{
    // The second trim removes spaces left after the folder is cut off, which would otherwise shift
    // the first four characters read below.
    const QString name = FileNameOfPath(fileName.trimmed()).trimmed();
    if (name.isEmpty())
        return 0;
    const qsizetype v0 = name.indexOf(QLatin1String("v0"), 0, Qt::CaseSensitive);
    // Starting one past the match drops the "v" but keeps the zero: "ZAV_PRTv0581.pga" gives
    // "0581", read in decimal as 581. Without "v0", "0581.pga" gives the same.
    const QString digits = v0 >= 0 ? name.mid(v0 + 1, 4) : name.left(4);
    bool allDigits = !digits.isEmpty();
    for (const QChar c : digits)
        allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!allDigits) {
        Prompts::instance().message(
            QStringLiteral("Checking of file software version failed, please make sure correct flash file is selected."));
        // For a model 0 unit at 578 or later the caller sees -1 as an older file and stops; for
        // other units the file goes on to the prefix test.
        return -1;
    }
    return digits.toInt();
}

}  // namespace vz::flash
