// The programming-file rules as tables: the amplifier's dialog pattern and filter by edition and
// model, its prefix test by access level, the version from the name; the sensor file check's
// texts and acceptance rules. No unit, no display: the questions go through scripted prompts.

#include "CoreTestSupport.h"
#include "flash/AmpFlashFiles.h"
#include "flash/SensorFlashFiles.h"
#include "params/ParamState.h"

using namespace vz;
using namespace vz::flash;

namespace {

// Line ending of the message texts. The confirmation is assembled with it below, while the other
// expected texts spell it out as \r\n.
const QString kCrLf = QStringLiteral("\r\n");

// Common ground of the tests below. GoogleTest builds a new object of it for each test, so the
// prompt script and the list of prompts shown start empty every time.
class FlashFiles : public test::CoreFixture {
protected:
    // The parameter state is global, so it is reset on both sides of a test: here against what ran
    // earlier, in the destructor for what runs next.
    FlashFiles() { ParamState::reset(); }
    ~FlashFiles() override { ParamState::reset(); }
    // Answers the questions that the code under test asks. An answer has to be scripted before the
    // call that asks for it, because the question comes up inside that call.
    test::ScopedPrompts prompts;
};

}  // namespace

// Looks up the brand of the edition first, then asks for the dialog with that brand. Both results
// are optional: an edition may have no brand, and a model may have no file family.
TEST_F(FlashFiles, AmpDialogFollowsEditionModelAndVersion)
{
    // One row of input with the two texts expected from it. The three flags matter only for some
    // models: smartTdr and converting for the model 11 rows, remote for the switch models 20 and
    // 21.
    struct Case {
        int edition;
        int32_t version;
        int32_t model;
        bool smartTdr, converting, remote;
        const char* pattern;
        const char* filter;  // empty: the invalid-model questions
    };
    // A pattern is the family prefix, then the edition's suffix: edition 10 with model 0 gives
    // "ZAV" + "_PRT" + "*.pga", and edition 0 adds no suffix. Model -1 gives the repair files at
    // version 300 as well as 900, so the old-software rule does not reach it. For model 0 that
    // rule ends between 373 ("PRT*.pga" for edition 10) and 374 ("ZAV*.pga" for edition 0). Model
    // 11 goes from ZAV to TDS with smartTdr, and to TDP when converting too.
    const Case cases[] = {
        {0, 580, 0, false, false, false, "ZAV*.pga", "Vell ZAV Program Files (*.PGA)|*.pga"},
        {4, 580, 1, false, false, false, "QRL_MVN*.pga", "Mervalon Sonar Program Files (*.PGA)|*.pga"},
        {10, 580, 0, false, false, false, "ZAV_PRT*.pga", "Pirtan ZAV Program Files (*.PGA)|*.pga"},
        {10, 300, -1, false, false, false, "Rep_PRT*.pga", "Pirtan Repair Program Files (*.PGA)|*.pga"},
        {0, 900, -1, false, false, false, "Rep*.pga", "Vell Repair Program Files (*.PGA)|*.pga"},
        // Old software: any file of the edition; model 26 is covered, 20 to 25 and 5 are not.
        {0, 370, 26, false, false, false, "*.pga", "Vell Program Files (*.PGA)|*.pga"},
        {10, 373, 0, false, false, false, "PRT*.pga", "Pirtan Program Files (*.PGA)|*.pga"},
        {0, 370, 25, false, false, false, "CSS*.pga", "Vell Smart Microwave Doppler Program Files (*.PGA)|*.pga"},
        {0, 370, 5, false, false, false, "VellLink*.pga", "Vell VellLink Program Files (*.PGA)|*.pga"},
        {0, 374, 0, false, false, false, "ZAV*.pga", "Vell ZAV Program Files (*.PGA)|*.pga"},
        {5, 500, 11, false, false, false, "ZAV_iKARN*.pga", "Sarvent Remote TDR Program Files (*.PGA)|*.pga"},
        {5, 500, 11, true, false, false, "TDS_iKARN*.pga", "Sarvent Smart TDR Program Files (*.PGA)|*.pga"},
        {5, 500, 11, true, true, false, "TDP_iKARN*.pga", "Sarvent Smart2Remote TDR Program Files (*.PGA)|*.pga"},
        {7, 500, 21, false, false, true, "CSA_JQD*.pga", "JQD Smart Corvatin Admittance Program Files (*.PGA)|*.pga"},
        {7, 500, 21, false, false, false, "CSS_JQD*.pga", "JQD Smart Corvatin Admittance Program Files (*.PGA)|*.pga"},
        {8, 500, 20, false, false, true, "CSA_NANL*.pga", "NLR Vell Remote Corvatin Switch Program Files (*.PGA)|*.pga"},
        {6, 500, 2, false, false, false, "TWQ_MQZ*.pga", "MARUNEL Tessalo Program Files (*.PGA)|*.pga"},
        {9, 500, 9, false, false, false, "SLAVE_PRT*.pga", "Pirtan Slave Program Files (*.PGA)|*.pga"},
        {0, 500, 19, false, false, false, "ZAV*.pga", "Vell Dual Sensor Program Files (*.PGA)|*.pga"},
        {0, 500, 6, false, false, false, "", ""},
        {0, 500, 100, false, false, false, "", ""},
    };
    for (const Case& c : cases) {
        // The brand carries the edition's display name and file suffix. It is asserted before use
        // because the next call dereferences it.
        const std::optional<AmpFileBrand> brand = AmpFileBrandForEdition(c.edition);
        ASSERT_TRUE(brand) << c.edition;
        const auto dialog = AmpFileDialogFor(c.version, c.model, *brand, c.smartTdr, c.converting, c.remote);
        // Names the failing row, since the table has many rows and they share the same checks.
        const QString where = QStringLiteral("edition %1 model %2 version %3").arg(c.edition).arg(c.model).arg(c.version);
        // A row without a filter expects no dialog at all. It must leave the loop here, as the
        // checks further down dereference the dialog.
        if (QString::fromLatin1(c.filter).isEmpty()) {
            EXPECT_FALSE(dialog) << where.toStdString();
            continue;
        }
        // An assertion that ends the test, not just an expectation: reading the pattern of an
        // empty optional is undefined behaviour.
        ASSERT_TRUE(dialog) << where.toStdString();
        EXPECT_EQ(dialog->pattern, QLatin1String(c.pattern)) << where.toStdString();
        EXPECT_EQ(dialog->filter, QLatin1String(c.filter)) << where.toStdString();
    }
    // Editions without a brand of their own give an empty result, and so does a number outside the
    // range, such as 11 or -1.
    for (int edition : {1, 2, 3, 11, -1})
        EXPECT_FALSE(AmpFileBrandForEdition(edition)) << edition;
}

// Model 6 has no file family, so the selection falls back on questions. The first asks whether to
// go on at all, the second shows the naming help, and only after Yes to both does the open dialog
// appear.
TEST_F(FlashFiles, AmpInvalidModelAsksTwiceThenOffersAnyFile)
{
    // No to the first question: nothing chosen.
    prompts.expectMessage(Prompts::No, "Model detected is invalid.", "Selection of Flash File");
    // The brand is passed directly as name and suffix. The refusal comes back as an empty path,
    // and the status panel gives the reason.
    EXPECT_EQ(SelectAmpFlashFile(500, 6, {QStringLiteral("Pirtan"), QStringLiteral("PRT")}, false, false), QString());
    EXPECT_EQ(status.panelText(kPanelStatus), "Invalid Model detected.");

    // Yes to both: the naming help of the edition, then every ".pga" file.
    status.clear();
    // The expected text may be just a part of the message: the help question scripted next is
    // matched by its first line, and its full text is compared further down.
    prompts.expectMessage(Prompts::Yes, "Model detected is invalid.", "Selection of Flash File");
    prompts.expectMessage(Prompts::Yes, "Select flash file name according to model:", "Selection of Flash File");
    prompts.expectOpenFile(QStringLiteral("/data/any_v0100.pga"), QStringLiteral("Open"));
    EXPECT_EQ(SelectAmpFlashFile(500, 6, {QStringLiteral("Pirtan"), QStringLiteral("PRT")}, false, false),
              "/data/any_v0100.pga");
    // Fails if a scripted answer was left over, which would mean that one of the three steps was
    // skipped.
    prompts.checkAllUsed();
    // The list covers the whole test, not just the last call: entry 0 is the question answered
    // with No, entries 1 to 3 are the two questions and the open dialog of the second call. The
    // size is asserted first, so that the indexes below are valid.
    const auto& shown = prompts.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[1].buttons, Prompts::YesNo);
    // The suffix "PRT" handed in with the brand is placed into each file name of the help, so
    // another edition would show its own names here.
    EXPECT_EQ(shown[2].text,
              "Select flash file name according to model:\r\n- Brevan AW Series: ZAV_PRT*.pga\r\n"
              "- Sonar Quorl Series: QRL_PRT*.pga\r\n- Tessalo Series: TWQ_PRT*.pga\r\n- Laser Series: LAS_PRT*.pga\r\n"
              "- Vadromex Series: Vadromex_PRT*.pga\r\n- Gantorel Series: GTS_PRT*.pga\r\n"
              "- Brevan Flow Series: FLOW_PRT*.pga\r\n- Slave Position Series: SLAVE_PRT*.pga\r\n"
              "- TDR Remote Series: ZAV_PRT*.pga\r\n- TDR Smart Series: TDS_PRT*.pga\r\n"
              "- Corvatin Remote Switch: CSA_PRT*.pga\r\n- Corvatin Smart Switch: CSS_PRT*.pga\r\n\r\n"
              "Select Yes to continue flash, No to stop flash.\r\n");
    // For the open dialog the recorded default text is the filter, and the initial path is the
    // pattern. The pattern is plain "*.pga" although the filter names the brand, unlike the
    // old-software row "PRT*.pga" of the table above.
    EXPECT_EQ(shown[3].defaultText, "Pirtan Program Files (*.PGA)|*.pga");
    EXPECT_EQ(shown[3].initialPath, "*.pga");
}

// The check compares the file name with the family that the model calls for. Access level and
// remote switch are not arguments: the check takes them from global state, which the loop sets.
TEST_F(FlashFiles, AmpPrefixTestByModelAndAccessLevel)
{
    struct Case {
        const char* path;
        int32_t model;
        bool smartTdr, converting, remote;
        int level;
        bool accepted;
    };
    // The pairs differ in one point each. "ZAV_PRTv0581.pga" passes for model 0 but not for model
    // 1, even at level 8, so a higher level is not a wider one: only 4 and 5 lift the test, and 6
    // applies it again. Model 11 takes TDS as a smart TDR and TDP only when converting as well.
    // The rows with a ZAV folder are refused with "/" and with "\\" as the separator.
    const Case cases[] = {
        {"/f/SpareQRLv0400.pga", 1, false, false, false, 3, true},   // anywhere in the name
        {"/f/spareqrlv0400.pga", 1, false, false, false, 3, false},  // case-sensitive
        {"/f/ZAV_PRTv0581.pga", 0, false, false, false, 0, true},
        {"/f/ZAV_PRTv0581.pga", 1, false, false, false, 8, false},
        {"/f/Rep_PRTv0581.pga", -1, false, false, false, 3, true},
        {"/f/ZAV_PRTv0581.pga", -1, false, false, false, 3, false},
        {"/ZAV/QRL_PRTv0400.pga", 0, false, false, false, 3, false},  // the folder is not the name
        {"/f/TDS_PRTv0500.pga", 11, true, false, false, 3, true},
        {"/f/TDP_PRTv0500.pga", 11, true, false, false, 3, false},
        {"/f/TDP_PRTv0500.pga", 11, true, true, false, 6, true},
        {"/f/ZAV_PRTv0500.pga", 11, false, false, false, 3, true},
        {"/f/ZAV_PRTv0500.pga", 19, false, false, false, 3, true},
        {"/f/CSA_PRTv0500.pga", 22, false, false, true, 3, true},
        {"/f/CSS_PRTv0500.pga", 22, false, false, true, 3, false},
        {"/f/CSA_PRTv0500.pga", 20, false, false, true, 3, true},
        {"/f/anything.pga", 6, false, false, false, 3, false},       // no family
        {"/f/anything.pga", 6, false, false, false, 5, true},        // levels 4 and 5 take any file
        {"/f/anything.pga", 1, false, false, false, 4, true},
        {"/f/anything.pga", 1, false, false, false, 6, false},
        {"C:\\Files\\ZAV\\QRLv0400.pga", 0, false, false, false, 3, false},
    };
    for (const Case& c : cases) {
        // Set anew for each row, together with the remote flag below, since both are global and
        // would otherwise carry over from the row before.
        shell().gbyAccessPriority = uint8_t(c.level);
        SetIsRemoteSwitch(c.remote);
        EXPECT_EQ(CheckFlashFilePrefix(QLatin1String(c.path), c.model, c.smartTdr, c.converting), c.accepted)
            << c.path << " model " << c.model << " level " << c.level;
    }
}

// The version is the number behind a small "v" in the file name. A name that gives none returns -1
// after a message, while an empty name returns 0.
TEST_F(FlashFiles, VersionFromTheFileNameOnly)
{
    struct Case {
        const char* name;
        int32_t version;
    };
    // "ZAV_PRTv0575.pga" gives 575: the leading zero is dropped and the number is read as decimal.
    // Blanks around the name do no harm, and a name that starts with its digits, "1234.pga", is
    // read without any "v".
    const Case readable[] = {
        {"ZAV_v0581.pga", 581},
        {"/home/user/ZAV_PRTv0575.pga", 575},
        {"/home/v0.9/ZAV_PRTv0581.pga", 581},  // a folder named v0.9 gives no version
        {"C:\\Flash\\v0123\\ZAV_PRTv0590.pga", 590},
        {"  ZAV_PRTv0581.pga  ", 581},
        {"", 0},
        {"1234.pga", 1234},
    };
    for (const Case& c : readable)
        EXPECT_EQ(GetFileSoftwareVersion(QLatin1String(c.name)), c.version) << c.name;

    // Four ways to have no version: a capital "V", digits without a "v", a "v" number only in the
    // folder, and two digits where the readable names have four.
    for (const char* name : {"ZAV_V0581.pga", "ZAV580.pga", "/data/v0581/ZAV.pga", "ZAVv05.pga"}) {
        // Scripted once per name and checked for use inside the loop, so each of the names has to
        // bring up the message itself.
        prompts.expectMessage(Prompts::OK,
                              "Checking of file software version failed, please make sure correct flash file is selected.");
        EXPECT_EQ(GetFileSoftwareVersion(QLatin1String(name)), -1) << name;
        prompts.checkAllUsed();
    }
}

// These texts are what the refusals further down are made of: the description follows "This is a",
// and the pattern, with its quotes, follows "You must re-select a".
TEST_F(FlashFiles, SensorDescriptionsAndPatterns)
{
    struct Case {
        int32_t kind, modelNo;
        int level;
        const char* description;
        const char* pattern;
    };
    // Kind 0 has no type word, which leaves two blanks in "75kHz  Transducer". The frequency is
    // padded to two digits after Tx (5 gives "Tx05", 151 stays "Tx151") but to three after CSP (40
    // gives "CSP040"). From level 4, kinds 4, 9 and 26 also name the plain Tx file of the same
    // frequency; kinds 11 and 22 do not.
    const Case cases[] = {
        {0, 75, 3, "75kHz  Transducer", "'Tx75*.pgt'"},
        {0, 5, 3, "5kHz  Transducer", "'Tx05*.pgt'"},
        {1, 151, 3, "151kHz  Transducer", "'Tx151*.pgt'"},
        {4, 40, 3, "40kHz Vadromex Transducer", "'Vadromex40*.pgt'"},
        {4, 40, 4, "40kHz Vadromex Transducer", "'Vadromex40*.pgt' or 'Tx40*.pgt'"},
        {9, 30, 3, "30kHz Position Slave Transducer", "'SL30*.pgt'"},
        {9, 30, 4, "30kHz Position Slave Transducer", "'SL30*.pgt' or 'Tx30*.pgt'"},
        {11, 11, 4, "TDR Sensor", "'TDR*.pgt'"},
        {22, 0, 4, "Corvatin Vibration Sensor", "'CSP*.pgt'"},
        {26, 40, 3, "40kHz Corvatin Acoustic Wave Sensor", "'CSP040*.pgt'"},
        {26, 40, 5, "40kHz Corvatin Acoustic Wave Sensor", "'CSP040*.pgt' or 'Tx40*.pgt'"},
    };
    for (const Case& c : cases) {
        shell().gbyAccessPriority = uint8_t(c.level);
        EXPECT_EQ(GetSensorDescription(c.kind, c.modelNo), QLatin1String(c.description)) << c.kind;
        EXPECT_EQ(GetSensorFilePattern(c.kind, c.modelNo), QLatin1String(c.pattern)) << c.kind << " level " << c.level;
    }
    // The flag picks the first or the second of two questions asked in turn when a sensor is to
    // become another type. The wording differs even in the blank after "continue?", so the texts
    // are compared whole.
    EXPECT_EQ(GetModelChangeText("A", "B", false),
              "The A will change to B after flashing, and all settings will be lost. \r\n\r\nDo you want to continue? \r\n\r\n");
    EXPECT_EQ(GetModelChangeText("A", "B", true), "You've selected to flash the A to a B. \r\n\r\nDo you want to continue?\r\n\r\n");
}

// Files that are turned down at once, with the reason left in the check object for the caller to
// show. Nothing is scripted for these rows, as no question belongs to them.
TEST_F(FlashFiles, SensorFileRefusalsWithoutQuestions)
{
    struct Case {
        const char* name;
        int32_t kind, modelNo;
        bool convert;
        int level;
        const char* title;
        const char* message;  // a part of it
    };
    // The title tells two sorts of refusal apart. "Sensor - Incorrect Flash File" is for a name
    // that cannot be right, by its extension or its prefix; "Flash Sensor" is for a known sort of
    // file that does not fit this sensor. SL40 is refused on a 40kHz transducer although the
    // frequency agrees, because the type differs. The frequency comes from the digits after the
    // prefix: "CSP040" gives 40kHz, "Txv0130" gives 0kHz, but "CSPv0100" is named without any
    // frequency.
    const Case cases[] = {
        {"Tx75v0130.PGT", 0, 75, false, 3, "Sensor - Incorrect Flash File", ""},  // accepted: see below
        {"Tx75v0130.pga", 0, 75, false, 3, "Sensor - Incorrect Flash File", "Flash file must be a '.pgt' file"},
        {"Tx75v0130.pgt", -1, 0, false, 3, "Sensor - Incorrect Flash File",
         "System cannot talk to the sensor.\r\nTherefore, Flash file must be a 'Rep*.pgt' file"},
        {"Rep75v0130.pgt", 0, 75, false, 3, "Sensor - Incorrect Flash File", "Sensor Flash file must start with:\r\n'Tx' - for"},
        {"TDS11v0130.pgt", 11, 11, false, 3, "Sensor - Incorrect Flash File", "Sensor Flash file must start with:"},
        {"TDP11v0130.pgt", 11, 11, true, 3, "Sensor - Incorrect Flash File", "Sensor Flash file must start with:"},
        {"SL40v0123.pgt", 0, 40, false, 3, "Flash Sensor",
         "This is a 40kHz  Transducer.\r\n\r\nHowever, a 40kHz Slave Sensor flash file was selected.\r\n\r\n"
         "You must re-select a 'Tx40*.pgt' file."},
        {"SL75v0130.pgt", 0, 75, false, 3, "Flash Sensor",
         "This is a 75kHz  Transducer.\r\n\r\nHowever, a 75kHz Slave Sensor flash file was selected.\r\n\r\n"
         "You must re-select a 'Tx75*.pgt' file."},
        {"Tx40v0130.pgt", 0, 75, false, 3, "Flash Sensor", "However, a 40kHz Transducer flash file was selected."},
        {"Txv0130.pgt", 0, 75, false, 3, "Flash Sensor", "However, a 0kHz Transducer flash file was selected."},
        {"CSP040v0100.pgt", 22, 0, false, 4, "Flash Sensor",
         "This is a Corvatin Vibration Sensor.\r\n\r\nHowever, a 40kHz Corvatin Switch Sensor flash file was selected."},
        {"CSPv0100.pgt", 0, 40, false, 3, "Flash Sensor", "However, a Corvatin Switch Sensor flash file was selected."},
        {"TDPv0100.pgt", 0, 40, false, 4, "Flash Sensor", "However, a TDR Sensor flash file was selected."},
        {"Tx40v0100.pgt", 11, 11, false, 3, "Flash Sensor", "This is a TDR Sensor.\r\n\r\nHowever, a 40kHz Transducer"},
        {"SL40v0100.pgt", 9, 30, false, 4, "Flash Sensor", "You must re-select a 'SL30*.pgt' or 'Tx30*.pgt' file."},
    };
    // One object serves the whole table, so each refusal must replace the title and message left
    // by the row before.
    SensorFlashFileCheck check;
    for (const Case& c : cases) {
        shell().gbyAccessPriority = uint8_t(c.level);
        const QString path = QStringLiteral("/firmware/") + QLatin1String(c.name);
        // An empty message marks the accepted row, the upper-case ".PGT". Only that row reaches
        // the final confirmation, so only there is an answer scripted.
        const bool acceptable = QString::fromLatin1(c.message).isEmpty();
        if (acceptable)
            prompts.expectMessage(Prompts::OK, "Do you want to continue?", "Flash Sensor");
        EXPECT_EQ(check.CheckSensorFlashFile(path, QLatin1String(c.name), c.kind, c.modelNo, c.convert), acceptable) << c.name;
        prompts.checkAllUsed();
        // The title and message are read after a refusal only; the title in the accepted row is
        // not compared.
        if (acceptable)
            continue;
        EXPECT_EQ(check.GetFlashCheckTitle(), QLatin1String(c.title)) << c.name;
        // Only a part is compared here, as the messages name the sensor, the file and the pattern
        // to choose instead.
        EXPECT_TRUE(check.GetFlashCheckMessage().contains(QLatin1String(c.message))) << c.name << ": "
                                                                                      << check.GetFlashCheckMessage().toStdString();
    }
    // The worked example, whole.
    shell().gbyAccessPriority = 3;
    EXPECT_FALSE(check.CheckSensorFlashFile("/f/SL40v0123.pgt", "SL40v0123.pgt", 0, 40, false));
    // Three pieces: the description of kind 0 at 40kHz, what the chosen file is for, and the
    // pattern for level 3, which has no "or" alternative.
    EXPECT_EQ(check.GetFlashCheckMessage(), "This is a 40kHz  Transducer.\r\n\r\nHowever, a 40kHz Slave Sensor flash file "
                                            "was selected.\r\n\r\nYou must re-select a 'Tx40*.pgt' file.");
    // A title that is not the end of the path.
    EXPECT_FALSE(check.CheckSensorFlashFile("/f/Tx40v0123.pgt", "Tx40v0123", 0, 40, false));
    // The title must be the end of the path. "Tx40v0123" lacks the ".pgt" that the path ends in,
    // so the two are reported as different although the file itself would suit the sensor.
    EXPECT_EQ(check.GetFlashCheckMessage(),
              "Flash file is : Tx40v0123\r\nFlash file full path is : /f/Tx40v0123.pgt\r\nThey are not match.");
    EXPECT_EQ(check.GetFlashCheckTitle(), "Sensor - Incorrect Flash File");
}

// Runs each row twice, once with OK and once with Cancel, to show that a fitting file still
// depends on the answer to the last question.
TEST_F(FlashFiles, SensorFilesEachKindAcceptsAfterTheFinalConfirmation)
{
    struct Case {
        const char* name;
        int32_t kind, modelNo;
        bool convert;
        const char* thisIs;
    };
    // Kinds 4, 11 and 26 also take a plain Tx file at level 3, though the pattern shown for 4 and
    // 26 at that level does not mention it. For kind 11, TDP goes without the convert flag and TDS
    // with it, the reverse of the amplifier files. "TDS99" and "Tx11" show that a number in the
    // name does not stand in the way there.
    const Case cases[] = {
        {"tx40V0100.pgt", 0, 40, false, "This is a 40kHz  Transducer."},  // case does not matter
        {"Vadromex40v0100.pgt", 4, 40, false, "This is a 40kHz Vadromex Transducer."},
        {"Tx40v0100.pgt", 4, 40, false, "This is a 40kHz Vadromex Transducer."},
        {"SL30v0100.pgt", 9, 30, false, "This is a 30kHz Position Slave Transducer."},
        {"TDPv0100.pgt", 11, 11, false, "This is a TDR Sensor."},
        {"TDS99v0100.pgt", 11, 11, true, "This is a TDR Sensor."},
        {"Tx11v0100.pgt", 11, 11, false, "This is a TDR Sensor."},
        {"CSPv0100.pgt", 23, 0, false, "This is a Corvatin Conductivity Sensor."},
        {"CSP040v0100.pgt", 26, 40, false, "This is a 40kHz Corvatin Acoustic Wave Sensor."},
        {"Tx40v0100.pgt", 26, 40, false, "This is a 40kHz Corvatin Acoustic Wave Sensor."},
    };
    // Level 3 allows no overrides, so an accepted row here fits by the ordinary rules.
    shell().gbyAccessPriority = 3;
    SensorFlashFileCheck check;
    for (const Case& c : cases) {
        const QString path = QStringLiteral("/fw/") + QLatin1String(c.name);
        // Built from the row's path and sentence, so that the whole text is expected and not just
        // a part of it.
        const QString confirmation = QStringLiteral("Flash file : ") + path + kCrLf + kCrLf + QLatin1String(c.thisIs) + kCrLf
                                     + kCrLf + QStringLiteral("Do you want to continue?") + kCrLf + kCrLf
                                     + QStringLiteral("Press OK to continue flash, Press Cancel to re-select file.") + kCrLf + kCrLf;
        prompts.expectMessage(Prompts::OK, confirmation, "Flash Sensor");
        EXPECT_TRUE(check.CheckSensorFlashFile(path, QLatin1String(c.name), c.kind, c.modelNo, c.convert)) << c.name;
        prompts.checkAllUsed();
        // The last prompt shown is the confirmation just answered; it has to offer Cancel, which
        // the second half of the loop relies on.
        EXPECT_EQ(prompts.shown().back().buttons, Prompts::OKCancel);
        EXPECT_EQ(prompts.shown().back().icon, Prompts::NoIcon);
        // Cancel: refused with nothing more to say, so the dialog opens again.
        prompts.expectMessage(Prompts::Cancel, confirmation, "Flash Sensor");
        EXPECT_FALSE(check.CheckSensorFlashFile(path, QLatin1String(c.name), c.kind, c.modelNo, c.convert)) << c.name;
        // An empty message is how a Cancel differs from a refusal by the rules, which leaves a
        // text to show.
        EXPECT_EQ(check.GetFlashCheckMessage(), QString()) << c.name;
        prompts.checkAllUsed();
    }
}

// From level 4 a file that does not fit may be used after extra questions. Each must be answered
// with OK, and the ordinary final confirmation still follows.
TEST_F(FlashFiles, SensorOverridesFromAccessLevel4)
{
    SensorFlashFileCheck check;
    // A Tx file of another frequency: two frequency questions, then the final confirmation.
    shell().gbyAccessPriority = 4;
    prompts.expectMessage(Prompts::OK,
                          "Flash file is : /f/Tx50v0100.pgt\r\n\r\nTransducer currently has 40kHz Frequency.\r\nHowever, a "
                          "50kHz Transducer flash file was selected.\r\n\r\nDo you still want to proceed?\r\n\r\nPress 'OK' "
                          "to Proceed, 'Cancel' to Re-select file.\r\n\r\n",
                          "Sensor - NonConsistent Frequency");
    // The second question names both frequencies, the sensor's first: the sensor has 40 and "Tx50"
    // gives 50, hence "40kHz to 50kHz".
    prompts.expectMessage(Prompts::OK,
                          "Preceed with 40kHz to 50kHz flash.\r\n\r\nNote =>> This will load non-optimum values in the "
                          "transducer\r\n\t which might cause it to behave strangely.\r\n\r\n\r\nAre you sure?",
                          "Sensor - NonConsistent Frequency");
    prompts.expectMessage(Prompts::OK, "Flash file : /f/Tx50v0100.pgt", "Flash Sensor");
    // Three answers are used up by this call: the two frequency questions and the confirmation.
    EXPECT_TRUE(check.CheckSensorFlashFile("/f/Tx50v0100.pgt", "Tx50v0100.pgt", 0, 40, false));
    prompts.checkAllUsed();
    // Entry 0 is the first frequency question of this test. It carries the information icon,
    // whereas the final confirmation has none.
    EXPECT_EQ(prompts.shown()[0].icon, Prompts::Information);

    // Cancel to the second question: refused, nothing more to say.
    prompts.expectMessage(Prompts::OK, "Transducer currently has 40kHz", "Sensor - NonConsistent Frequency");
    // No confirmation is scripted after this one, because the Cancel ends the check before it gets
    // that far.
    prompts.expectMessage(Prompts::Cancel, "Preceed with 40kHz to 50kHz flash.", "Sensor - NonConsistent Frequency");
    EXPECT_FALSE(check.CheckSensorFlashFile("/f/Tx50v0100.pgt", "Tx50v0100.pgt", 0, 40, false));
    EXPECT_EQ(check.GetFlashCheckMessage(), QString());
    prompts.checkAllUsed();

    // A plain transducer may become a slave sensor.
    prompts.expectMessage(Prompts::OK,
                          "This is a 40kHz  Transducer.\r\n\r\nHowever, a 40kHz Slave Sensor flash file was selected.\r\n\r\n"
                          "The 40kHz  Transducer will change to 40kHz Position Slave Transducer after flashing, and all "
                          "settings will be lost. \r\n\r\nDo you want to continue? \r\n\r\nPress 'OK' to Proceed",
                          "Flash Sensor");
    // Same order as for the frequency: first the loss of the settings, then this question with the
    // note on the factory reset. Both use the model change texts tested above, here from "40kHz
    // Transducer" to "40kHz Position Slave Transducer".
    prompts.expectMessage(Prompts::OK,
                          "You've selected to flash the 40kHz  Transducer to a 40kHz Position Slave Transducer. \r\n\r\nDo you "
                          "want to continue?\r\n\r\nNote: after flash, you must reset the sensor to factory default, \r\n      "
                          "and run it in final test to make sure it is working properly.\r\n\r\nPress 'OK' to Proceed",
                          "Flash Sensor");
    prompts.expectMessage(Prompts::OK, "Flash file : /f/SL40v0123.pgt", "Flash Sensor");
    EXPECT_TRUE(check.CheckSensorFlashFile("/f/SL40v0123.pgt", "SL40v0123.pgt", 0, 40, false));
    prompts.checkAllUsed();

    // A TDR file never gets the offer; a Tx file of another frequency at level 3 is refused.
    EXPECT_FALSE(check.CheckSensorFlashFile("/f/TDPv0123.pgt", "TDPv0123.pgt", 0, 40, false));
    // A text is left behind, so this is a refusal by the rules and not a cancelled question.
    EXPECT_FALSE(check.GetFlashCheckMessage().isEmpty());
    // The same file and sensor as in the first case of this test, which passed at level 4: at
    // level 3 no question is asked and the refusal comes at once.
    shell().gbyAccessPriority = 3;
    EXPECT_FALSE(check.CheckSensorFlashFile("/f/Tx50v0100.pgt", "Tx50v0100.pgt", 0, 40, false));
    EXPECT_EQ(check.GetFlashCheckMessage(), "This is a 40kHz  Transducer.\r\n\r\nHowever, a 50kHz Transducer flash file "
                                            "was selected.\r\n\r\nYou must re-select a 'Tx40*.pgt' file.");

    // A silent sensor: a repair file after its own warning, no final confirmation.
    prompts.expectMessage(Prompts::OK,
                          "Flash file : /f/Rep_x.pgt\r\n\r\nHowever, system Cannot talk to your sensor. \r\n\r\nYou must make "
                          "sure correct flash file is selected, \r\nOtherwise, damage of sensor may occur.",
                          "Flash Sensor");
    // Kind -1 stands for a sensor that does not answer. Its one warning is the only prompt
    // scripted, and the name needs nothing but the "Rep" prefix and the extension: "Rep_x" has
    // neither frequency nor version.
    EXPECT_TRUE(check.CheckSensorFlashFile("/f/Rep_x.pgt", "Rep_x.pgt", -1, 0, false));
    prompts.checkAllUsed();
}
