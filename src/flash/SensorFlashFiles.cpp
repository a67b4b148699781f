/*
 * Decides whether a chosen file may be flashed to a sensor, from the file's name, the sensor's
 * kind and model number, the access level and the user's answers; the contents are not read here.
 * CheckSensorFlashFile runs the numbered steps in order: ParseSensorFileName turns the name into a
 * family and a frequency, fileFitsSensor compares them with the sensor, and the ask helpers put
 * the questions. The result is the returned bool together with msFlashCheckMessage and
 * msFlashCheckTitle. False with an empty message means that the user declined a question, so there
 * is no refusal text to show.
 */
#include "flash/SensorFlashFiles.h"

#include "core/Names.h"
#include "core/ShellState.h"
#include "platform/windows/Prompts.h"

namespace vz::flash {

namespace {

const QString kSensorFlashFilesCrLf = QStringLiteral("\r\n");
const QString kProceedLine = QStringLiteral("Press 'OK' to Proceed, 'Cancel' to Re-select file.\r\n\r\n");
// Used only in the second question of a model change, where the sensor becomes another kind.
const QString kResetNote = QStringLiteral("Note: after flash, you must reset the sensor to factory default, \r\n"
                                          "      and run it in final test to make sure it is working properly.\r\n\r\n");

// Kinds 20 to 25 have no frequency in their description, and only a switch file without a
// frequency text fits them.
bool isSwitchWithoutFrequency(int32_t kind)
{
    return kind >= 20 && kind <= 25;
}

// Works by exclusion: a kind not listed here counts as a plain transducer and may be converted in
// step 8. The range ends at 26, one further than in isSwitchWithoutFrequency.
bool isPlainTransducer(int32_t kind)
{
    return kind != kSilentSensor && kind != kVadromexSensor && kind != kSlaveSensor && kind != kTdrProbe
           && !(kind >= 20 && kind <= 26);
}

// Opens three things: the additional 'Tx' pattern in the advice, the frequency change of step 7
// and the model change of step 8.
bool fromAccessLevel4()
{
    return shell().gbyAccessPriority >= 4;
}

// A number with at least width digits, as the format "00" or "000" gives it.
QString digits(int32_t value, int width)
{
    // Widened to 64 bits first, because the absolute value of the smallest int32_t does not fit in
    // 32 bits. The width is a minimum: with width 2, 5 gives "05", -5 gives "-05" and 1234 stays
    // "1234".
    const QString text = QString::number(qAbs(qint64(value))).rightJustified(width, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + text : text;
}

// Names the family of the file, while GetSensorDescription names the sensor; the two texts stand
// side by side in the questions and the refusal.
QString kindName(SensorFileName::Kind kind)
{
    switch (kind) {
    case SensorFileName::Kind::Tx: return QStringLiteral("Transducer");
    case SensorFileName::Kind::Switch: return QStringLiteral("Corvatin Switch Sensor");
    case SensorFileName::Kind::Slave: return QStringLiteral("Slave Sensor");
    case SensorFileName::Kind::Vadromex: return QStringLiteral("Vadromex Sensor");
    case SensorFileName::Kind::Tdr: return QStringLiteral("TDR Sensor");
    case SensorFileName::Kind::None: break;
    }
    return {};
}

// Any answer other than OK counts as no, so a caller goes on only after a clear yes.
bool ask(const QString& text, Prompts::Icon icon, const QString& title)
{
    return Prompts::instance().message(text, Prompts::OKCancel, icon, title) == Prompts::OK;
}

}  // namespace

QString GetSensorDescription(int32_t sensorKind, int32_t modelNo)
{
    // Unlike in the file patterns, the number is not padded: model 5 reads "5kHz" here but "05" in
    // a pattern.
    const QString frequency = QString::number(modelNo) + QStringLiteral("kHz ");
    if (sensorKind == kVadromexSensor || sensorKind == kSlaveSensor)
        return frequency + ModelNameFromCode(sensorKind) + QStringLiteral(" Transducer");
    if (sensorKind == kTdrProbe)
        return QStringLiteral("TDR Sensor");
    if (isSwitchWithoutFrequency(sensorKind))
        return ModelNameFromCode(sensorKind) + QStringLiteral(" Sensor");
    if (sensorKind == kFrequencySwitchSensor)
        return frequency + ModelNameFromCode(sensorKind) + QStringLiteral(" Sensor");
    return frequency + QStringLiteral(" Transducer");
}

// The result is advice for the user, quotes included; nothing matches file names against it. The
// rules that decide are in ParseSensorFileName and fileFitsSensor, so a change there needs a
// matching change here.
QString GetSensorFilePattern(int32_t sensorKind, int32_t modelNo)
{
    QString pattern;
    switch (sensorKind) {
    case kVadromexSensor: pattern = QStringLiteral("'Vadromex") + digits(modelNo, 2) + QStringLiteral("*.pgt'"); break;
    case kSlaveSensor: pattern = QStringLiteral("'SL") + digits(modelNo, 2) + QStringLiteral("*.pgt'"); break;
    case kTdrProbe: pattern = QStringLiteral("'TDR*.pgt'"); break;
    // Three digits for this family, two for the others: model 50 gives 'CSP050*.pgt'.
    case kFrequencySwitchSensor: pattern = QStringLiteral("'CSP") + digits(modelNo, 3) + QStringLiteral("*.pgt'"); break;
    default:
        pattern = isSwitchWithoutFrequency(sensorKind) ? QStringLiteral("'CSP*.pgt'")
                                                       : QStringLiteral("'Tx") + digits(modelNo, 2) + QStringLiteral("*.pgt'");
        break;
    }
    // For a slave sensor with model 50 the text then reads "'SL50*.pgt' or 'Tx50*.pgt'".
    if (fromAccessLevel4()
        && (sensorKind == kVadromexSensor || sensorKind == kSlaveSensor || sensorKind == kFrequencySwitchSensor))
        pattern += QStringLiteral(" or 'Tx") + digits(modelNo, 2) + QStringLiteral("*.pgt'");
    return pattern;
}

// The short form with confirmForm set is the second question of askModelChange; the other form,
// which warns that the settings will be lost, is the first.
QString GetModelChangeText(const QString& from, const QString& to, bool confirmForm)
{
    if (confirmForm)
        return QStringLiteral("You've selected to flash the ") + from + QStringLiteral(" to a ") + to
               + QStringLiteral(". ") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + QStringLiteral("Do you want to continue?") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf;
    return QStringLiteral("The ") + from + QStringLiteral(" will change to ") + to + QStringLiteral(" after flashing, ")
           + QStringLiteral("and all settings will be lost. ") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + QStringLiteral("Do you want to continue? ")
           + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf;
}

// Expects a name with a four-character extension, which nameRefusal has made sure of by then.
// "Tx50v12.pgt" loses its prefix and extension to become "50v12"; the text before the "v" is "50",
// so the frequency is 50. A name with no known prefix returns kind None.
SensorFileName ParseSensorFileName(const QString& name, bool convertToSmartTdr)
{
    struct Prefix {
        QString text;
        SensorFileName::Kind kind;
    };
    // Built on each call because the TDR prefix depends on convertToSmartTdr. No prefix is the
    // beginning of another, so the order of the entries does not matter; a new entry should keep
    // it that way.
    const Prefix prefixes[] = {
        {QStringLiteral("TX"), SensorFileName::Kind::Tx},
        {QStringLiteral("CSP"), SensorFileName::Kind::Switch},
        {QStringLiteral("SL"), SensorFileName::Kind::Slave},
        {QStringLiteral("VADROMEX"), SensorFileName::Kind::Vadromex},
        {convertToSmartTdr ? QStringLiteral("TDS") : QStringLiteral("TDP"), SensorFileName::Kind::Tdr},
    };
    SensorFileName out;
    for (const Prefix& p : prefixes) {
        if (!name.startsWith(p.text, Qt::CaseInsensitive))
            continue;
        out.kind = p.kind;
        // The prefix goes first, so the "V" of "Vadromex" cannot be taken for the version mark
        // searched for below.
        QString rest = name.mid(p.text.size());
        rest.chop(4);  // the extension
        rest = rest.toLower().trimmed();
        // Lower-casing above lets "V" count as well. Without a "v" the frequency text stays empty
        // and the frequency is 0, so "Tx50.pgt" does not fit a sensor of model 50.
        const qsizetype v = rest.indexOf(QLatin1Char('v'));
        out.frequencyText = v < 0 ? QString() : rest.left(v);
        // Only the leading digits count: "50a" gives 50 and "a50" gives 0. The limit of 128 leaves
        // out the non-Latin digits that isDigit also accepts.
        qsizetype end = 0;
        while (end < out.frequencyText.size() && out.frequencyText[end].isDigit() && out.frequencyText[end].unicode() < 128)
            ++end;
        // Nine digits at most, since 999,999,999 still fits in an int and a longer number might
        // not. Leading zeros do no harm: "050" gives 50.
        out.frequency = end == 0 ? 0 : out.frequencyText.left(std::min<qsizetype>(end, 9)).toInt();
        return out;
    }
    return out;
}

namespace {

// Steps 1 and 2: the title the dialog reports must be the end of the path, and the file a
// ".pgt" one. The refusal, or an empty text.
QString nameRefusal(const QString& path, const QString& fileTitle, const QString& name)
{
    // An empty title gets past this test, because the name cut from the path is then empty too,
    // but the extension test below refuses it.
    if (name.compare(fileTitle, Qt::CaseInsensitive) != 0)
        return QStringLiteral("Flash file is : ") + fileTitle + kSensorFlashFilesCrLf + QStringLiteral("Flash file full path is : ") + path
               + kSensorFlashFilesCrLf + QStringLiteral("They are not match.");
    if (name.right(4).compare(QLatin1String(".pgt"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Flash file must be a '.pgt' file");
    return {};
}

// Step 3: a repair file for a silent sensor goes only after the user's word.
bool askRepairFile(const QString& path)
{
    return ask(QStringLiteral("Flash file : ") + path + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf
                   + QStringLiteral("However, system Cannot talk to your sensor. ") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf
                   + QStringLiteral("You must make sure correct flash file is selected, ") + kSensorFlashFilesCrLf
                   + QStringLiteral("Otherwise, damage of sensor may occur.") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf
                   + QStringLiteral("Do you want to continue?") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf
                   + QStringLiteral("Press OK to continue flash, Press Cancel to re-select file.") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf,
               Prompts::NoIcon, QStringLiteral("Flash Sensor"));
}

// Step 4: the family prefixes a sensor file starts with.
QString prefixRefusal()
{
    return QStringLiteral("Sensor Flash file must start with:") + kSensorFlashFilesCrLf
           + QStringLiteral("'Tx' - for Brevan or Sonar Transducer") + kSensorFlashFilesCrLf
           + QStringLiteral("'CSP' - for Corvatin Switch Sensor") + kSensorFlashFilesCrLf
           + QStringLiteral("'SL' - for Slave Transducer") + kSensorFlashFilesCrLf
           + QStringLiteral("'Vadromex' - for Vadromex Transducer") + kSensorFlashFilesCrLf
           + QStringLiteral("'TDP' - for Remote TDR Probe") + kSensorFlashFilesCrLf
           + QStringLiteral("'Rep' - for sensor which PNII cannot communicate with") + kSensorFlashFilesCrLf;
}

// Step 5: the sentence naming the file chosen, with its frequency where the family has one.
QString foundSentence(const SensorFileName& file)
{
    // "CSPv2.pgt" is called a "Corvatin Switch Sensor" file and "CSP050v2.pgt" a "50kHz Corvatin
    // Switch Sensor" file.
    const bool noFrequencyInSentence =
        file.kind == SensorFileName::Kind::Tdr || (file.kind == SensorFileName::Kind::Switch && file.frequencyText.isEmpty());
    return QStringLiteral("However, a ")
           + (noFrequencyInSentence ? kindName(file.kind)
                                    : QString::number(file.frequency) + QStringLiteral("kHz ") + kindName(file.kind))
           + QStringLiteral(" flash file was selected.") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf;
}

// Step 7: the file is of the sensor's own family, at its frequency where the family has one.
bool fileFitsSensor(int32_t sensorKind, int32_t modelNo, const SensorFileName& file)
{
    const bool sameFrequency = file.frequency == modelNo;
    return (sensorKind == kVadromexSensor && file.kind == SensorFileName::Kind::Vadromex && sameFrequency)
           || (sensorKind == kSlaveSensor && file.kind == SensorFileName::Kind::Slave && sameFrequency)
           || (sensorKind == kTdrProbe && file.kind == SensorFileName::Kind::Tdr)
           || (isSwitchWithoutFrequency(sensorKind) && file.kind == SensorFileName::Kind::Switch
               && file.frequencyText.isEmpty())
           || (sensorKind == kFrequencySwitchSensor && file.kind == SensorFileName::Kind::Switch && sameFrequency)
           || (file.kind == SensorFileName::Kind::Tx && sameFrequency);
}

// Step 7, from level 4: a transducer file of another frequency goes after two questions.
bool askFrequencyChange(const QString& path, int32_t modelNo, const SensorFileName& file, const QString& found,
                        const QString& title)
{
    const QString model = QString::number(modelNo);
    // The second question is put only after OK to the first, and both must be answered with OK.
    return ask(QStringLiteral("Flash file is : ") + path + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + QStringLiteral("Transducer currently has ")
                   + model + QStringLiteral("kHz Frequency.") + kSensorFlashFilesCrLf + found
                   + QStringLiteral("Do you still want to proceed?") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + kProceedLine,
               Prompts::Information, title)
           && ask(QStringLiteral("Preceed with ") + model + QStringLiteral("kHz to ") + QString::number(file.frequency)
                      + QStringLiteral("kHz flash.") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf
                      + QStringLiteral("Note =>> This will load non-optimum values in the transducer") + kSensorFlashFilesCrLf
                      + QLatin1Char('\t') + QStringLiteral(" which might cause it to behave strangely.") + kSensorFlashFilesCrLf
                      + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + QStringLiteral("Are you sure?") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + kProceedLine,
                  Prompts::Information, title);
}

// Step 8: the sensor kind a plain transducer becomes with a file of this family; -1 for none.
int32_t conversionTarget(SensorFileName::Kind kind)
{
    switch (kind) {
    case SensorFileName::Kind::Slave:
        return kSlaveSensor;
    case SensorFileName::Kind::Vadromex:
        return kVadromexSensor;
    case SensorFileName::Kind::Switch:
        return kFrequencySwitchSensor;
    default:
        return -1;
    }
}

// Step 8: turning a plain transducer into another kind goes after two questions.
bool askModelChange(const QString& thisIs, const QString& found, int32_t modelNo, int32_t target)
{
    // Kind 0 stands in the text for whatever plain kind the sensor has; only the model number
    // comes from the sensor. The same number is used for the target, as step 8 requires the file's
    // frequency to equal it.
    const QString from = GetSensorDescription(0, modelNo);
    const QString to = GetSensorDescription(target, modelNo);
    const QString title = QStringLiteral("Flash Sensor");
    return ask(thisIs + found + GetModelChangeText(from, to, false) + kProceedLine, Prompts::Information, title)
           && ask(GetModelChangeText(from, to, true) + kResetNote + kProceedLine, Prompts::Information, title);
}

}  // namespace

// Returns true only after OK to the last question, which is the repair question for a silent
// sensor and the final confirmation for the others. On false, msFlashCheckMessage holds the reason
// or is empty.
bool SensorFlashFileCheck::CheckSensorFlashFile(const QString& path, const QString& fileTitle, int32_t sensorKind,
                                                int32_t modelNo, bool convertToSmartTdr)
{
    // Both members keep their values between calls, so the result of an earlier check is replaced
    // first.
    msFlashCheckMessage.clear();
    msFlashCheckTitle = QStringLiteral("Sensor - Incorrect Flash File");

    // 1, 2. The title and the extension.
    const QString name = path.right(fileTitle.size());
    msFlashCheckMessage = nameRefusal(path, fileTitle, name);
    if (!msFlashCheckMessage.isEmpty())
        return false;
    // 3. A silent sensor takes repair files only, after a warning.
    if (sensorKind == kSilentSensor) {
        // This must come before step 4, where the name would be refused for its prefix.
        if (!name.startsWith(QLatin1String("REP"), Qt::CaseInsensitive)) {
            msFlashCheckMessage = QStringLiteral("System cannot talk to the sensor.") + kSensorFlashFilesCrLf
                                  + QStringLiteral("Therefore, Flash file must be a 'Rep*.pgt' file");
            return false;
        }
        // The message is still empty from step 2, so Cancel returns false with nothing more to
        // show.
        return askRepairFile(path);
    }
    // 4. The family prefix.
    const SensorFileName file = ParseSensorFileName(name, convertToSmartTdr);
    // This refusal keeps the "Incorrect Flash File" title; the title changes only after the prefix
    // is known.
    if (file.kind == SensorFileName::Kind::None) {
        msFlashCheckMessage = prefixRefusal();
        return false;
    }

    // 5, 6. The sentences and the default refusal.
    const QString found = foundSentence(file);
    // Put together before the rules are applied, because the questions, the default refusal and
    // the final confirmation share these sentences.
    const QString thisIs = QStringLiteral("This is a ") + GetSensorDescription(sensorKind, modelNo) + QStringLiteral(".")
                           + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf;
    const QString advice = QStringLiteral("You must re-select a ") + GetSensorFilePattern(sensorKind, modelNo) + QStringLiteral(" file.");
    msFlashCheckTitle = QStringLiteral("Flash Sensor");
    const QString refusal = thisIs + found + advice;

    // 7. Acceptance rules.
    bool accepted = fileFitsSensor(sensorKind, modelNo, file);
    // Remembers that the user has been asked, so that Cancel is not followed by a refusal text in
    // step 9.
    bool asked = false;
    // At this point a 'Tx' file can only have the wrong frequency. Below level 4 it goes straight
    // to the default refusal.
    if (!accepted && file.kind == SensorFileName::Kind::Tx && fromAccessLevel4()) {
        asked = true;
        msFlashCheckTitle = QStringLiteral("Sensor - NonConsistent Frequency");
        accepted = askFrequencyChange(path, modelNo, file, found, msFlashCheckTitle);
    }

    // 8. Turning a plain transducer into a slave, Vadromex or switch sensor.
    if (!accepted && !asked && fromAccessLevel4() && file.frequency == modelNo && isPlainTransducer(sensorKind)) {
        // For example, at level 4 a plain transducer of model 50 with "SL50v1.pgt" gets the slave
        // sensor as its target. With "SL75v1.pgt" the frequencies differ and this step is skipped.
        const int32_t target = conversionTarget(file.kind);
        if (target >= 0) {
            asked = true;
            accepted = askModelChange(thisIs, found, modelNo, target);
        }
    }

    // 9. Refused: the default refusal, or nothing more to say after a question.
    if (!accepted) {
        // After a declined question the text is empty; without a question it says what the sensor
        // is, what was chosen and which pattern to look for.
        msFlashCheckMessage = asked ? QString() : refusal;
        return false;
    }
    // 10. The final confirmation.
    msFlashCheckMessage.clear();
    // Asked even when step 7 or 8 has already put its two questions, so those paths need three
    // OKs. The text describes the sensor as it is now, not what it will become.
    return ask(QStringLiteral("Flash file : ") + path + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + thisIs + QStringLiteral("Do you want to continue?")
                   + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf + QStringLiteral("Press OK to continue flash, Press Cancel to re-select file.") + kSensorFlashFilesCrLf + kSensorFlashFilesCrLf,
               Prompts::NoIcon, QStringLiteral("Flash Sensor"));
}

}  // namespace vz::flash
