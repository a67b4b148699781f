// The Options dialog's rules as data: the connection types' layouts, the reply time-out of a
// type picked, the field checks, the key filters and the lists; the level list's names, the
// type a site or a change of type brings, the link server's dial mode, the scan's message when
// no port answered, and the title's speed.

#include "options/PropertiesRules.h"

#include <gtest/gtest.h>

using namespace vz;

namespace {

TEST(PropertiesRules, EachConnectionTypeHasItsLayout)
{
    // Each expected layout starts from the struct's defaults and sets just what the type needs, so
    // the comparison below also pins the defaults of the fields left alone. A changed default
    // shows up here as a failing type.
    CommTypeLayout comms;
    comms.scan = true;
    comms.helpContext = 99000211;

    CommTypeLayout modem;
    modem.hostShown = true;
    modem.hostCaption = "DialNo:";
    modem.host = HostSource::PhoneNo;
    modem.passwordCaption = "NoOfReDial:";
    modem.dialCaption = "ConPeriod(hr):";
    modem.modemFrame = true;
    modem.scan = true;
    modem.helpContext = 99000212;

    CommTypeLayout network;
    network.hostShown = true;
    network.hostCaption = "HostIP:";
    network.host = HostSource::HostName;
    network.portList = false;
    network.helpContext = 99000213;

    // Copied after comms is complete, so the scan and the help number carry over. A field added to
    // comms later reaches this expectation too, unless it is set back here.
    CommTypeLayout hart = comms;
    hart.speedEnabled = false;
    hart.speed1200 = true;

    CommTypeLayout link;
    link.hostShown = true;
    link.hostCaption = "ModemNo:";
    link.host = HostSource::ModemNo;
    link.passwordCaption = "Password:";
    link.dialCaption = "DialNo:";
    link.linkServerFields = true;
    link.frameWidthTw = 8530;
    link.speedEnabled = false;
    link.scan = true;
    link.dialEntries = true;
    link.maskPassword = true;
    link.helpContext = 99000214;

    // The position is the type's stored number: 0 is kComms, 2 and 3 are the two network types
    // with one shared layout, 5 is kLinkServer. Reordering the entries breaks the match with
    // LayoutFor.
    const CommTypeLayout expected[] = {comms, modem, network, network, hart, link};
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ(LayoutFor(type), expected[type]) << type;
    // The numbers just outside 0 to 5 give an empty result, not a default layout, so a caller has
    // to test the result before using it.
    EXPECT_FALSE(LayoutFor(6));
    EXPECT_FALSE(LayoutFor(-1));
}

TEST(PropertiesRules, APickedTypeSetsItsReplyTimeout)
{
    // index is the row of the reply time-out list before the pick and expected is the row after
    // it. From row 1 on, a row stands for its number times 100 ms, so 5 is 500 ms.
    struct Case {
        int type;
        int index;
        const char* speed;
        int expected;
    };
    // The rows come in pairs around a lower limit. HART lifts 4 to 10 but keeps 5, and the link
    // server lifts 5 to 6 (600 ms) but keeps 7. The network rows keep both ends of the list, 0 and
    // 40. The speed matters for kComms at row 10, where one start gives 3, 1 or 0.
    const Case cases[] = {
        {kComms, 10, "1200", 3},   // 1000 ms at 1200 baud: 300 ms
        {kComms, 10, "4800", 1},   // 100 ms
        {kComms, 10, "9600", 0},   // the first entry, 20 ms
        {kComms, 10, "", 3},       // a speed that is no number counts as 1200
        {kComms, 5, "1200", 5},    // 500 ms stays
        {kModem, 4, "9600", 30},   // 400 ms: 3000 ms
        {kModem, 8, "9600", 8},
        {kHart, 4, "1200", 10},
        {kHart, 5, "1200", 5},
        {kLinkServer, 5, "", 6},
        {kLinkServer, 7, "", 7},
        {kNetworkTcp, 0, "", 0},
        {kNetworkUdp, 40, "", 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeoutIndexAfterPick(c.type, c.index, c.speed), c.expected) << c.type << " " << c.index << " " << c.speed;
}

TEST(PropertiesRules, TheRemotePortIsAWholeNumberUpTo65535ButNot20000)
{
    // A row is either accepted, with a rewritten text and an empty message, or refused, with no
    // text and a message. nullopt means that the check offers no replacement for what was typed.
    struct Case {
        const char* text;
        std::optional<QString> rewritten;
        const char* message;
    };
    // An accepted number comes back trimmed with one space in front, so checking " 502" again
    // gives " 502" and the spaces do not pile up. " -1" is a whole number, so it gets the range
    // message and not the one for malformed text.
    const Case cases[] = {
        {"502", " 502", ""},
        {" 502 ", " 502", ""},
        {"0", " 0", ""},
        {"65535", " 65535", ""},
        // No whole number: refused, never rounded or cut to its leading digits.
        {"502.6", std::nullopt, "Port number entered = 502.6\r\nPort number must be a whole number."},
        {"502,5", std::nullopt, "Port number entered = 502,5\r\nPort number must be a whole number."},
        {"80.8.0", std::nullopt, "Port number entered = 80.8.0\r\nPort number must be a whole number."},
        {"", std::nullopt, "Port number entered = \r\nPort number must be a whole number."},
        {"70000", std::nullopt, "Port number entered = 70000\r\nPort number must be <= 65535"},
        {" -1", std::nullopt, "Port number entered = -1\r\n Port number must be >= 0"},
        {"20000", std::nullopt, "Port number 20000 is reserved.\r\nPlease use another Port number."},
    };
    for (const Case& c : cases) {
        const RemotePortCheck check = CheckRemotePort(c.text);
        EXPECT_EQ(check.text, c.rewritten) << c.text;
        EXPECT_EQ(check.message, QString::fromLatin1(c.message)) << c.text;
    }
}

TEST(PropertiesRules, FieldChecksGiveTheirTextsAndValues)
{
    // The accepted range is 1 to 16, both ends included. The EXPECT_FALSE lines test for an empty
    // result, so a returned value of 0 for "0" would fail here.
    EXPECT_EQ(ComsRangeValue("12"), 12);
    EXPECT_EQ(ComsRangeValue("16"), 16);
    EXPECT_FALSE(ComsRangeValue("17"));
    EXPECT_FALSE(ComsRangeValue("0"));
    EXPECT_FALSE(ComsRangeValue(""));

    // A fraction gives no value at all; it is not cut down to 1.
    EXPECT_FALSE(ComsRangeValue("1.5"));

    // No result means that the entry stands. Both limits, 0 and 15, are allowed, and "2,5" passes
    // because the comma is read as a decimal mark.
    EXPECT_FALSE(CheckSetupTime("15", "10"));
    EXPECT_FALSE(CheckSetupTime("0", "10"));
    EXPECT_FALSE(CheckSetupTime("2,5", "10"));
    // The second argument is the text to fall back on, used when the entry cannot be read as a
    // number: "1..5" brings back "10".
    const auto noNumber = CheckSetupTime("1..5", "10");
    // The stop is needed because the next lines dereference the result, which would be undefined
    // on an empty one.
    ASSERT_TRUE(noNumber);
    EXPECT_EQ(noNumber->text, "10");
    EXPECT_EQ(noNumber->message, "Set up time must be a number of seconds.");
    // A readable number outside the range goes to the nearest limit, not to the fallback: 16
    // becomes "15", and -1 below becomes "0".
    const auto above = CheckSetupTime("16", "10");
    ASSERT_TRUE(above);
    EXPECT_EQ(above->text, "15");
    EXPECT_EQ(above->message, "Maximum set up time allowed is 15 seconds.");
    const auto below = CheckSetupTime("-1", "10");
    ASSERT_TRUE(below);
    EXPECT_EQ(below->text, "0");
    EXPECT_EQ(below->message, "Minimum set up time allowed is 0 seconds.");

    // The result is the replacement text, the nearest limit of 0 to 65535. A value already in
    // range, the upper limit included, gives no replacement.
    EXPECT_EQ(CheckModemPassword("99999"), "65535");
    EXPECT_EQ(CheckModemPassword("-4"), "0");
    EXPECT_FALSE(CheckModemPassword("65535"));

    // The result is the message, and empty means accepted. The digits are judged before the size,
    // so "1.5" fails as not being digits, while "0" passes that step and fails the second.
    EXPECT_EQ(CheckConnectionTimeout(""), "Connection timeout must be in digit.");
    EXPECT_EQ(CheckConnectionTimeout("6a"), "Connection timeout must be in digit.");
    EXPECT_EQ(CheckConnectionTimeout("1.5"), "Connection timeout must be in digit.");
    EXPECT_EQ(CheckConnectionTimeout("0"), "Connection timeout must be > 0 second.");
    EXPECT_FALSE(CheckConnectionTimeout("60"));
}

TEST(PropertiesRules, StoredFormsOfSpeedsAndPeriods)
{
    // The speed is the part before the first comma, so neither the letter's case nor the "1.5"
    // stop bits in the next line affect it.
    EXPECT_EQ(SpeedOfSettings("19200,n,8,1"), "19200");
    EXPECT_EQ(SpeedOfSettings("1200,O,5,1.5"), "1200");
    // The type decides the parity: HART gets odd, the network type none. The space in front of "
    // 9600" is dropped, so it does not end up in the stored settings.
    EXPECT_EQ(LineSettings("1200", kHart), "1200,o,8,1");
    EXPECT_EQ(LineSettings(" 9600", kNetworkTcp), "9600,n,8,1");
    // 0.5 and 12.25 are exact in binary, but 0.3f widened to double is about 0.300000012. The text
    // has to be the short form, or the stored period would gain stray digits.
    EXPECT_EQ(PeriodText(0.5f), "0.5");
    EXPECT_EQ(PeriodText(0.3f), "0.3");
    EXPECT_EQ(PeriodText(12.25f), "12.25");
}

TEST(PropertiesRules, KeyFiltersPassDigitsPointAndBackspace)
{
    // The plus flag must change nothing but the '+' key, so the other keys run with both values. A
    // passed key comes back as its own code, and 0 means that it is swallowed.
    for (const bool plus : {false, true}) {
        for (const char key : {'0', '7', '.', '\b'})
            EXPECT_EQ(NumberKeyFilter(int16_t(key), plus), key) << key;
        for (const char key : {'a', '-', ',', ' '})
            EXPECT_EQ(NumberKeyFilter(int16_t(key), plus), 0) << key;
        EXPECT_EQ(NumberKeyFilter('+', plus), plus ? '+' : 0);
        EXPECT_EQ(NumberKeyFilter(13, plus), 0); // Enter moves on
    }
}

TEST(PropertiesRules, ListsAndHelpTexts)
{
    // 62 is the two entries below one second plus 1 to 60 seconds.
    EXPECT_EQ(CycleTimeEntries().size(), 62);
    EXPECT_EQ(CycleTimeEntries().mid(0, 3), (QStringList{"0.1 Sec", "0.5 Sec", "1 Sec"}));
    EXPECT_EQ(CycleTimeEntries().last(), "60 Sec");
    // 41 is "10 mS" plus the forty steps from 100 to 4000 ms. The time-out rules give rows of this
    // list, so an inserted entry would shift what they mean.
    EXPECT_EQ(ResponseTimeEntries().size(), 41);
    EXPECT_EQ(ResponseTimeEntries().mid(0, 2), (QStringList{"10 mS", "100 mS"}));
    EXPECT_EQ(ResponseTimeEntries().last(), "4000 mS");
    EXPECT_EQ(DialupFreqEntries().first(), "10min");
    EXPECT_EQ(DialupDurationEntries().last(), "600Sec");
    EXPECT_EQ(ServerPortOfIndex(1), 2000);
    EXPECT_EQ(ServerPortOfIndex(2), 25);
    EXPECT_EQ(ServerPortOfIndex(5), 1000);
    EXPECT_EQ(ServerIndexOfPort(2000), 1);
    // A port outside the list gives -1, which is also a combo box's index for no selection. It
    // must not be used to look up a port.
    EXPECT_EQ(ServerIndexOfPort(4000), -1);

    struct Case {
        OptionsField field;
        int type;
        std::optional<QString> text;
    };
    // nullopt and "" are different answers: the first leaves the help shown before, the second
    // clears it.
    const Case cases[] = {
        {OptionsField::cboCommType, kNetworkUdp,
         "Select Type for Communication.\r\nEstablish connection via UDP Host - Under development."},
        {OptionsField::txtDialNumber, kModem, "Time period set in Hours when connecting to CSD/GSM Modem."},
        {OptionsField::txtDialNumber, kComms, std::nullopt},  // left as it was
        {OptionsField::txtModemPw, kComms, ""},               // emptied
        {OptionsField::cboResponseTime, kLinkServer,
         "Time taken for each reading from unit or writing to unit.\r\nIt's recommended to set time out >= 600ms for "
         "GPRS connection."},
        {OptionsField::txtPassword, kComms, "Enter appropriate password to proper access each form:\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FocusHelp(c.field, c.type, c.type), c.text) << int(c.field) << " " << c.type;
    EXPECT_EQ(SiteListHelp(2), "Add Device ID or Select Device ID From the list:\r\n  - Double click to update selected "
                               "ID.\r\n  - Enter new ID, then press Enter key to add new ID.");
    // The type being left comes first and the new one second. The text names both, so swapped
    // arguments would reverse the message.
    EXPECT_EQ(CloseConnectionText(kNetworkTcp, kComms),
              "Communication Type was :: NetWork(TCP/IP)\r\n\r\nNow Communication Type is changed to :: Comms\r\n\r\n"
              "PNII closes the connection after form OPTIONS closed.\r\n\r\n");
}

TEST(PropertiesRules, TheLevelListNamesEveryLevelUpToTheOneInForce)
{
    // The edition names levels 0 to 4 and the maker's list 0 to 8. They differ at 4 ("Factory"
    // against "Factory 1"), which shows whose name was used.
    const QStringList edition{"Basic", "Medium", "Advance", "Expert", "Factory"};
    const QStringList maker{"Basic",        "Medium",      "Advance",          "Expert", "Factory 1",
                            "Factory 2",    "Vell Support", "Engineering", "Vell Link Server"};
    struct Case {
        QStringList names;
        int level;
        QStringList expected;
    };
    // The edition's list is never shortened, even at level 0. Higher levels take the maker's names
    // at the same positions: level 7 adds entries 5, 6 and 7. Level 12 stops at the maker's last
    // name, entry 8.
    const Case cases[] = {
        {edition, 0, edition},
        {edition, 4, edition},  // the edition's own highest level: its own names only
        {edition, 5, edition + QStringList{"Factory 2"}},
        {edition, 7, edition + QStringList{"Factory 2", "Vell Support", "Engineering"}},
        {edition, 8, edition + QStringList{"Factory 2", "Vell Support", "Engineering", "Vell Link Server"}},
        {edition, 12, edition + QStringList{"Factory 2", "Vell Support", "Engineering", "Vell Link Server"}},
        {maker, 8, maker},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccessLevelListNames(c.names, maker, c.level), c.expected) << c.names.size() << " names, level " << c.level;
}

TEST(PropertiesRules, OnlyAnotherLineEndsTheConnectionWhenTheTypeChanges)
{
    struct Case {
        int open;
        int now;
        bool ends;
    };
    // kComms and kHart can replace each other in both directions without ending the connection, as
    // can a type with itself. The other changes end it, even between the two network types.
    const Case cases[] = {
        {kComms, kHart, false},      {kHart, kComms, false},      {kComms, kComms, false},
        {kLinkServer, kLinkServer, false}, {kNetworkTcp, kComms, true}, {kComms, kModem, true},
        {kHart, kNetworkUdp, true},  {kModem, kHart, true},       {kLinkServer, kComms, true},
        {kNetworkTcp, kNetworkUdp, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeChangeEndsConnection(c.open, c.now), c.ends) << c.open << " to " << c.now;
}

TEST(PropertiesRules, ASitesModemDetailsChooseTheConnectionType)
{
    // chosen is empty when the site's details leave the type as it is.
    struct Case {
        int type;
        const char* modemNo;
        const char* dialNo;
        std::optional<int> chosen;
    };
    // The number to dial weighs first. Without one, the rows go to kComms although modemNo is
    // filled. With one, a dialling type stays, and otherwise modemNo decides: empty gives kModem,
    // filled gives kLinkServer.
    const Case cases[] = {
        {kNetworkTcp, "", "0755550000", kModem},          // a number to dial, no modem of its own
        {kNetworkTcp, "0412345678", "0755551234", kLinkServer},
        {kComms, "0412345678", "0755551234", kLinkServer},
        {kModem, "0412345678", "0755551234", std::nullopt}, // a dialling type stays
        {kLinkServer, "", "0755550000", std::nullopt},
        {kNetworkTcp, "0412000000", "", kComms},          // nothing to dial: a direct line
        {kLinkServer, "0412000000", "", kComms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeForSiteModemDetails(c.type, c.modemNo, c.dialNo), c.chosen)
            << c.type << " '" << c.modemNo << "' '" << c.dialNo << "'";
}

TEST(PropertiesRules, TheLinkServersDialModeIsTheEntryAfterThePorts)
{
    // Two ports, then "Dial from Server" and "Dial Externally".
    struct Case {
        int index;
        int count;
        int mode;
    };
    // The mode counts from the end of the list, so the number of ports does not matter: index -
    // (count - 2) + 1, and never below 0. Index 2 of 4 gives 1, and index 0 of 2, a list without
    // ports, gives 1 as well. No selection, -1, gives 0.
    const Case cases[] = {{0, 4, 0}, {1, 4, 0}, {2, 4, 1}, {3, 4, 2}, {-1, 4, 0}, {0, 2, 1}, {1, 2, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(DialModeOfPortEntry(c.index, c.count), c.mode) << c.index << " of " << c.count;
}

TEST(PropertiesRules, AScanThatFoundNoPortSaysWhatItLookedFor)
{
    const QString comms =
        "Unable to find any Valid Comm Ports. Please select the correct Comm Port form the port List 1 to 16";
    const QString modem = "Unable to find the Modem, Please select the correct Comm Port form the port List 1 to 16";
    struct Case {
        int type;
        int dialMode;
        QString text;
    };
    // The dial mode counts for the link server alone: kComms keeps its text with mode 2. In modes
    // 1 and 2 the link server has no port to miss, so the text is empty. QString() compares equal
    // to "", so either would pass.
    const Case cases[] = {
        {kComms, 0, comms},       {kComms, 2, comms},       {kModem, 0, modem},   {kHart, 0, modem},
        {kLinkServer, 0, modem},  {kLinkServer, 1, QString()}, {kLinkServer, 2, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoPortFoundText(c.type, c.dialMode), c.text) << c.type << " dial mode " << c.dialMode;
}

TEST(PropertiesRules, TheTitleEndsWithTheSpeedInForce)
{
    // settings is the whole line string; the speed before its first comma is what goes into the
    // title.
    struct Case {
        QString title;
        QString settings;
        QString expected;
    };
    // Titles as the main window builds them: a serial line's names its speed, a network's its
    // host; the model name after the speed stays.
    const Case cases[] = {
        {"Kelta Vox - ID: 001 - Comm Speed: 9600 - Acoustic Wave", "19200,n,8,1",
         "Kelta Vox - ID: 001 - Comm Speed: 19200 - Acoustic Wave"},
        {"Kelta Vox - ID: 001 - Comm Speed: 9600", "1200,o,8,1", "Kelta Vox - ID: 001 - Comm Speed: 1200"},
        {"Kelta Vox - ID: 001 - Host IP: 127.0.0.1 - Acoustic Wave", "19200,n,8,1",
         "Kelta Vox - ID: 001 - Host IP: 127.0.0.1 - Acoustic Wave"},
        {"Kelta Vox - YQ ID - GPRS No: 0042", "9600,n,8,1", "Kelta Vox - YQ ID - GPRS No: 0042"},
        {"", "4800,n,8,1", ""},
    };
    // A title that names no speed comes back unchanged, and an empty one stays empty. The title is
    // converted because QString has no output operator for standard streams.
    for (const Case& c : cases)
        EXPECT_EQ(TitleWithSpeed(c.title, c.settings), c.expected) << c.title.toStdString();
}

} // namespace
