// The edition table and the pictures drawn for it.

#include "TestPaths.h"
#include "core/ConnectionString.h"
#include "core/Names.h"
#include "shell/Editions.h"
#include "core/ShellState.h"
#include "shell/Twips.h"

#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace vz;

// Pins the edition table row by row, then the edition this build selects, then the picture files
// against the sizes the table gives them. editionSpec() looks up an edition by code, while
// currentEdition() is checked after a reset of the shared shell state. Sizes are held in twips and
// go through TwipsToPx() before they are compared with an image's pixels.
TEST(Editions, EveryEditionHasItsNamesFilesAndMenus)
{
    struct Row {
        int code;
        const char* maker;
        const char* captionBase;
        const char* titleLabel; // "" when hidden
        const char* dbPrefix;
        const char* helpFile;
        const char* reportLogo;
    };
    const Row rows[] = {
        {0, "Vell", "VozedadUZ", "Pelorin", "VellBrevan", "VOZEDADUZ.HLP", "Vell_Logo.png"},
        {1, "Kestine", "OSTREL COMMUNICATION", "LusaComms", "", "", ""},
        {2, "KAV", "KAV COMMUNICATION", "KAVComms", "", "", ""},
        {3, "DRQ", "DRQ COMMUNICATION", "DRQComms", "", "", ""},
        {4, "Mervalon", "Optelar Communication", "", "MervalonOptelar", "", "Mervalon-logo2.png"},
        {5, "Sarvent", "SARVENT", "", "SarventiBralix", "", "ikarn_logo_O_rpt.png"},
        {6, "Tonalex", "Tonalex Communication", "Tonalex", "Tonalex", "", "MQZ_MARUNEL_logo_smaller.png"},
        {7, "JQD", "Levanix PC-Software Communication", "", "LevanixPCSoftware", "LevanixPCSoftware.HLP", "JQD_Logo2.png"},
        {8, "NLR Vell", "VozedadUZ Communication", "", "NLRVellBrevan", "", "NLRVell_logo_NoBg_H60.png"},
        {9, "Pirtan", "Wendrix Talker", "Wendrix Talker", "PirtanWendrixTalker", "", "Pirtan Logo 2.png"},
        {10, "ZRX", "Kelta Vox", "", "Keltavox", "", "ZRX_Logo_rpt.png"},
        {11, "Not Known", "Pelorin", "Vell", "", "", ""},
    };
    for (const Row& r : rows) {
        const EditionSpec e = editionSpec(r.code);
        EXPECT_EQ(e.makerName, r.maker) << r.code;
        EXPECT_EQ(e.captionBase, r.captionBase) << r.code;
        EXPECT_EQ(e.titleLabel, r.titleLabel) << r.code;
        EXPECT_EQ(e.databasePrefix, r.dbPrefix) << r.code;
        EXPECT_EQ(e.databasePrefix, EditionDatabasePrefix(r.code)) << r.code; // one table of prefixes
        EXPECT_EQ(e.helpFile, r.helpFile) << r.code;
        EXPECT_EQ(e.reportLogo, r.reportLogo) << r.code;
        // Edition 0 stands apart: it alone shows the application menu, and it has nine access
        // level names where the others have five.
        EXPECT_EQ(e.applicationMenuShown, r.code == 0) << r.code;
        EXPECT_EQ(e.accessLevelNames.size(), r.code == 0 ? 9 : 5) << r.code;
        // The three trailing blanks belong to the beta text, so the comparison fails if they are
        // trimmed. Edition 4 has neither them nor " Beta".
        EXPECT_EQ(SplashVersionText(e), r.code == 4 ? "Version 1.0.1" : "Version 1.0.1 Beta   ") << r.code;
    }
    EXPECT_EQ(editionSpec(10).helpMessage, "For Help please contact your local ZRX representative.");
    EXPECT_EQ(editionSpec(3).main.setupItemTexts3To6,
              QStringList({"Calibrate Sensor", "OutPut 4mA", "OutPut 20mA", "Set Normal Operation"}));
    EXPECT_TRUE(editionSpec(3).main.hideToolbarButton4);
    // The caption at load ends in a blank that the same edition's captionBase does not have.
    EXPECT_EQ(editionSpec(6).main.captionAtLoad, "Tonalex Communication ");
    // AboutText() turns an about entry into its final wording. Edition 4 keeps the version in its
    // description entry, hence a version text from that field.
    EXPECT_EQ(AboutText(editionSpec(10).about.version), "Version 1.0.1 Beta");
    EXPECT_EQ(AboutText(editionSpec(4).about.description), "Version 1.0.1");
}

TEST(Editions, ThisBuildIsEditionTen)
{
    // Another test may have left a different edition code in the shared state; after the reset it
    // must equal the build's own.
    ShellState::reset();
    EXPECT_EQ(kBuildEditionCode, 10);
    EXPECT_EQ(shell().gbyEditionCode, kBuildEditionCode);
    const EditionSpec e = currentEdition();
    EXPECT_EQ(e.code, 10);
    EXPECT_EQ(GetEditionMakerName(), e.makerName);
    EXPECT_FALSE(e.main.picTitleVisible);
    EXPECT_FALSE(e.main.labTitleVisible);
    EXPECT_EQ(e.main.picture2.file, "ZRX_Logo.png");
    EXPECT_EQ(e.main.picture2.widthTw, 4300);
    EXPECT_EQ(e.main.picture2.heightTw, 600);
    EXPECT_TRUE(e.main.picture2Face);
    EXPECT_EQ(e.splash.productLine.text, "Kelta Vox Software");
    EXPECT_EQ(e.splash.productLine.pointSize, 16);
    // The first company line is derived from the company name in capitals, so a changed name has
    // to show here as well.
    EXPECT_EQ(e.splash.companyLine0.text, e.company.name.toUpper());
    EXPECT_EQ(e.splash.companyLine1.kind, LabelSpec::Hidden);
}

TEST(Editions, EveryPictureIsDrawnAtItsSize)
{
    const QString folder = vzTestPath(VZ_TEST_DATA_DIR);
    const QList<PictureUse> uses = AllEditionPictures();
    // A lower bound, so that an empty or shortened list cannot let the loop below pass with little
    // or nothing checked.
    EXPECT_GE(uses.size(), 25);
    for (const PictureUse& use : uses) {
        // An image that is missing or unreadable loads as null, and the ASSERT ends the test
        // there, naming the file.
        const QImage image(folder + "/" + use.file);
        ASSERT_FALSE(image.isNull()) << use.file.toStdString();
        // A width or height of zero or less sets no size to compare, so each dimension is checked
        // only where it is given.
        if (use.widthTw > 0) {
            EXPECT_EQ(image.width(), TwipsToPx(use.widthTw)) << use.file.toStdString();
        }
        if (use.heightTw > 0) {
            EXPECT_EQ(image.height(), TwipsToPx(use.heightTw)) << use.file.toStdString();
        }
    }
    // The logo of this build: 4300 x 600 twips.
    const QImage logo(folder + "/ZRX_Logo.png");
    // At 15 twips to the pixel, 4300 / 15 = 286.67 rounds up to 287, and 600 / 15 = 40 exactly;
    // truncating would give 286.
    EXPECT_EQ(logo.size(), QSize(287, 40));
}
