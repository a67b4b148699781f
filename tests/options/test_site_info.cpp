// The record editor of clients, sites and device IDs without its window, on the main window's
// logic and the test's Info database: adding, navigating, deleting, the checks of its boxes,
// the device-ID rules and the connection closed by a save.

#include "LinkFixture.h"

#include "options/SiteInfoLogic.h"
#include "platform/system/Database.h"

using namespace vz;
using namespace vz::test;

namespace {

// The fixture drives the editor's logic without a window. A test opens it on a table number and a
// record key, types by setting form().boxes, then calls the click and validate methods itself.
// Results are read from three places: the form's state, the texts kept for status panel 1, and the
// rows in the database file. Table 0 is captioned as clients, 1 as sites and 2 as device IDs.
// Seeding and connecting come before open(), and an expected prompt is queued before the click
// that raises it.
class SiteEditor : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        useTcp();
        sim.bus().addUnit(1, modelImage(0));
    }
    // The reference points into the object that editor owns, so a second open() leaves an earlier
    // reference dangling.
    SiteInfoLogic& open(int table, int32_t key)
    {
        // A test that has already called load(), for example to connect first, keeps that main
        // window and its connection.
        if (!main)
            load();
        editor = std::make_unique<SiteInfoLogic>(*main, table, key);
        editor->Form_Load();
        return *editor;
    }
    // Reads through a Database object of its own, so a check sees what reached the file and not
    // what the editor holds in memory. The checks inside are EXPECT because gtest's ASSERT needs a
    // function returning void; a failed query is reported and gives an empty list.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {})
    {
        Database info;
        EXPECT_TRUE(info.openFile(infoPath(), Database::Mode::ReadOnly));
        const auto r = info.query(sql, values);
        EXPECT_TRUE(r.has_value());
        return r ? r->rows : QList<QVariantList>{};
    }
    // Valid only after open(), and refers to the editor opened last.
    SiteInfoForm& form() { return editor->form(); }

    std::unique_ptr<SiteInfoLogic> editor;
};

} // namespace

TEST_F(SiteEditor, AddingASiteStoresItsFirstDeviceAndTheListSelectsIt)
{
    SiteInfoLogic& e = open(1, 1);
    EXPECT_EQ(form().caption, "SITE INFORMATION");
    EXPECT_EQ(form().labels[1], "Site : ");
    EXPECT_EQ(form().boxes[1], "Default Site");
    EXPECT_EQ(status.history(1).first(), "Number of record is 1.");
    EXPECT_FALSE(form().nextEnabled);
    EXPECT_FALSE(form().prevEnabled);

    e.cmdNew_Click();
    EXPECT_EQ(form().newCaption, "Undo Add");
    EXPECT_EQ(form().saveCaption, "Save");
    EXPECT_FALSE(form().delEnabled);
    EXPECT_EQ(form().boxes[1], "");
    // Without its name the site is refused.
    EXPECT_FALSE(e.cmdSave_Click());
    EXPECT_EQ(status.history(1).last(), "Please enter Site :");

    form().boxes[1] = "North";
    form().boxes[3] = "1234";
    ASSERT_TRUE(e.cmdSave_Click());
    EXPECT_EQ(status.history(1).last(), "Record had be added successfully.");
    EXPECT_FALSE(e.addMode());
    EXPECT_EQ(form().newCaption, "Add New");
    EXPECT_EQ(form().saveCaption, "Update");
    const auto sites = rows("SELECT SiteID, ModemPW, CompanyID FROM SiteInfo_tbl WHERE Site = 'North'");
    ASSERT_EQ(sites.size(), 1);
    // The key is given when the row is stored, so it is looked up by name and then compared with
    // what the editor reports.
    const int32_t key = sites[0].value(0).toInt();
    EXPECT_EQ(sites[0].value(1).toInt(), 1234);
    // No box chose a client here; the new site still lands under client 1.
    EXPECT_EQ(sites[0].value(2).toInt(), 1);
    EXPECT_EQ(e.recordId(), key);
    EXPECT_EQ(e.savedListId(), key);
    // The test entered no device: saving the new site also created this row.
    EXPECT_EQ(rows("SELECT TagNo, Description FROM TagInfo_tbl WHERE SiteID = ? AND Deleted = 0", {key}),
              (QList<QVariantList>{{"01", "Test 01"}}));
    // The list now holds both sites, ordered by name: "North" is the second.
    EXPECT_EQ(e.recordCount(), 2);
    // The index counts from 0, so "North" at 1 is the last of two: Previous is enabled and Next is
    // not.
    EXPECT_EQ(e.currentIndex(), 1);
    EXPECT_TRUE(form().prevEnabled);
    EXPECT_FALSE(form().nextEnabled);
}

TEST_F(SiteEditor, DeviceIdsAreUsedOnceInASiteAndTheLinkModemsRowOnlyShows)
{
    // A site whose only device is the link modem's row opens in add mode.
    seedTags({});
    SiteInfoLogic& e = open(2, 1);
    EXPECT_EQ(form().caption, "DEVICE ID INFORMATION");
    EXPECT_TRUE(e.addMode());
    // The link modem's row is counted even though the editor is in add mode.
    EXPECT_EQ(e.recordCount(), 1);
    EXPECT_TRUE(form().writeIdVisible);
    EXPECT_FALSE(form().writeIdEnabled);
    EXPECT_FALSE(form().delEnabled);

    form().boxes[1] = "05";
    form().boxes[2] = "North tank";
    ASSERT_TRUE(e.cmdSave_Click());
    // For devices this is the ID number, "05" giving 5, whereas for a site it is the record key.
    EXPECT_EQ(e.savedListId(), 5);
    EXPECT_EQ(rows("SELECT TagNo, Description FROM TagInfo_tbl WHERE SiteID = 1 AND Deleted = 0"),
              (QList<QVariantList>{{"05", "North tank"}}));

    // The same ID again, added or given to another device: a box, nothing written.
    e.cmdNew_Click();
    // IDs clash by number and not by text: "5" is refused because "05" is stored.
    form().boxes[1] = "5";
    prompts.expectMessage(Prompts::OK, "Device ID 5 already exists.", "Device ID");
    EXPECT_FALSE(e.cmdSave_Click());
    // A refused save stays in add mode, so correcting the box to "07" and saving again is enough.
    EXPECT_TRUE(e.addMode());
    form().boxes[1] = "07";
    ASSERT_TRUE(e.cmdSave_Click());
    // The editor now shows the saved device 07, so this save is an update and meets the same
    // duplicate check.
    form().boxes[1] = "5";
    prompts.expectMessage(Prompts::OK, "Device ID 5 already exists.", "Device ID");
    EXPECT_FALSE(e.cmdSave_Click());
    prompts.checkAllUsed();
    EXPECT_EQ(rows("SELECT TagNo FROM TagInfo_tbl WHERE SiteID = 1 AND Deleted = 0 ORDER BY TagNo"),
              (QList<QVariantList>{{"05"}, {"07"}}));

    // The link modem's row cannot be saved, deleted or written to a unit.
    while (form().nextEnabled)
        e.cmdNext_Click();
    EXPECT_EQ(form().boxes[1], "YQ ID");
    EXPECT_FALSE(form().saveEnabled);
    EXPECT_FALSE(form().delEnabled);
    EXPECT_FALSE(form().writeIdEnabled);
}

TEST_F(SiteEditor, DeletingTheLastRecordShowsTheOneBeforeAndTheOnlyOneLeavesAddMode)
{
    SiteInfoLogic& e = open(0, 1);
    EXPECT_EQ(form().caption, "CLIENT INFORMATION");
    EXPECT_EQ(form().fieldCount, 7);
    e.cmdNew_Click();
    form().boxes[1] = "Zeta Water";
    form().notes = "night shift only";
    ASSERT_TRUE(e.cmdSave_Click());
    EXPECT_EQ(e.recordCount(), 2);
    EXPECT_EQ(form().notes, "night shift only");
    EXPECT_EQ(form().boxes[1], "Zeta Water");
    // Taken before the delete, after which the editor shows another record.
    const int32_t zeta = e.recordId();

    ASSERT_TRUE(e.cmdDel_Click());
    EXPECT_EQ(status.history(1).last(), "Record had be deleted successfully.");
    // Deleting only marks the row, which is why other queries here filter on Deleted = 0.
    EXPECT_EQ(rows("SELECT Deleted FROM Company_tbl WHERE CompanyID = ?", {zeta}), (QList<QVariantList>{{1}}));
    EXPECT_EQ(form().boxes[1], "Default Client");
    EXPECT_EQ(e.recordCount(), 1);

    ASSERT_TRUE(e.cmdDel_Click());
    EXPECT_EQ(e.recordCount(), 0);
    // With no record left the editor falls back to add mode: empty boxes, Save enabled, Delete
    // disabled.
    EXPECT_TRUE(e.addMode());
    EXPECT_EQ(form().boxes[1], "");
    EXPECT_EQ(form().notes, "");
    EXPECT_FALSE(form().delEnabled);
    EXPECT_FALSE(form().nextEnabled);
    EXPECT_TRUE(form().saveEnabled);
}

TEST_F(SiteEditor, BoxesAreCheckedWhenLeftAndFilteredWhenTyped)
{
    SiteInfoLogic& sites = open(1, 1);
    EXPECT_FALSE(sites.keyAllowed(3, QLatin1Char('a')));
    // Character 8 is backspace, so box 2 refuses even that.
    EXPECT_FALSE(sites.keyAllowed(2, QChar(8)));
    EXPECT_TRUE(sites.keyAllowed(4, QLatin1Char('7')));
    EXPECT_TRUE(sites.keyAllowed(1, QLatin1Char('a')));
    // The site's modem password: out of range or no whole number typed, it is refused (never
    // clamped nor rounded) and the stored password comes back; the save that follows stores
    // nothing and the refusal stays on panel 1.
    const QString storedPw = form().boxes[3];
    for (const char* typed : {"70000", "258.0", "1,5"}) {
        // Cleared for each case so that entry 0 is this case's own message; value(0) gives an
        // empty string if there is none.
        status.clear();
        form().boxes[3] = typed;
        sites.cboSiteInfo_Validate(3);
        EXPECT_EQ(form().boxes[3], storedPw) << typed;
        EXPECT_EQ(status.history(1).value(0), QString::fromLatin1(typed) == "70000"
                                                  ? "Modem password must be >= 0 and <= 65535."
                                                  : "ModemPW must be a whole number.")
            << typed;
        EXPECT_FALSE(sites.cmdSave_Click()) << typed;
        EXPECT_EQ(status.history(1).last(), status.history(1).value(0)) << typed;
    }
    // The upper limit itself is accepted.
    form().boxes[3] = "65535";
    sites.cboSiteInfo_Validate(3);
    EXPECT_EQ(form().boxes[3], "65535");

    // This destroys the site editor, so sites must not be used from here on.
    SiteInfoLogic& devices = open(2, 1);
    EXPECT_EQ(form().boxes[1], "01");
    // Letters get past the key filter in this box, so the check on leaving it has to catch "abc".
    EXPECT_TRUE(devices.keyAllowed(1, QLatin1Char('a')));
    // A null text means that no status message is expected, as for the valid "12".
    const struct {
        const char* typed;
        const char* after;
        const char* text;
    } cases[] = {
        {"abc", "01", "Device ID must be a whole number."},  // the stored ID back
        {"1,5", "01", "Device ID must be a whole number."},  // never rounded
        {"0", "01", "Device ID must be >= 1"},                // never clamped
        {"300", "01", "Device ID must be <= 255"},
        {"12", "12", nullptr},
    };
    for (const auto& c : cases) {
        status.clear();
        form().boxes[1] = c.typed;
        devices.cboSiteInfo_Validate(1);
        EXPECT_EQ(form().boxes[1], c.after) << c.typed;
        EXPECT_EQ(status.history(1).value(0), c.text ? QString(c.text) : QString()) << c.typed;
    }
    // A new device's letters: nothing stored to put back, so the box is empty again (a save
    // then asks for the ID).
    devices.cmdNew_Click();
    form().boxes[1] = "xy";
    devices.cboSiteInfo_Validate(1);
    EXPECT_EQ(form().boxes[1], "");
}

TEST_F(SiteEditor, AnUpdateWhileConnectedClosesTheConnectionAndKeepsTheRecord)
{
    load();
    // Connected before the editor opens, since Write ID is expected to be enabled as soon as the
    // form is loaded.
    clickConnect();
    prompts.checkAllUsed();
    ASSERT_TRUE(shell().connected);
    SiteInfoLogic& e = open(2, 1);
    EXPECT_TRUE(form().writeIdEnabled);
    form().boxes[2] = "Boiler feed";
    ASSERT_TRUE(e.cmdSave_Click());
    // Looks anywhere in the history, so texts added after this one do not matter.
    EXPECT_TRUE(status.history(1).contains("Record had be updated successfully."));
    EXPECT_FALSE(shell().connected);
    EXPECT_EQ(e.savedListId(), 1);
    EXPECT_EQ(rows("SELECT Description FROM TagInfo_tbl WHERE SiteID = 1 AND TagNo = '01'"),
              (QList<QVariantList>{{"Boiler feed"}}));
}

TEST_F(SiteEditor, WriteIdGivesTheConnectedUnitTheShownDevicesId)
{
    seedTags({"01", "05"});
    // Lets the simulated unit take the address written to it, so the bus can be checked for the
    // move from 1 to 5.
    sim.bus().setAddressWritesMove(true);
    load();
    clickConnect();
    prompts.checkAllUsed();
    // The editor opens by TagID, the row's key, which is not the device number in TagNo.
    const auto five = rows("SELECT TagID FROM TagInfo_tbl WHERE SiteID = 1 AND TagNo = '05' AND Deleted = 0");
    ASSERT_EQ(five.size(), 1);
    SiteInfoLogic& e = open(2, five[0].value(0).toInt());
    EXPECT_EQ(form().boxes[1], "05");
    ASSERT_TRUE(form().writeIdEnabled);
    sim.log().clear();
    // The prompts follow the course of the write: the unit's present ID is entered as 1, the
    // change to 5 is confirmed, then a closing message is acknowledged.
    prompts.expectInput("1", "Enter Current Device ID Number ", "Current Device ID Number");
    prompts.expectMessage(Prompts::Yes, "to deviceID: 5", "Change ID Confirmation");
    prompts.expectMessage(Prompts::OK, "The Info screen is not available yet.", "VozedadUZ");
    QList<bool> busy;
    EXPECT_TRUE(e.cmdAddWr_Click([&](bool b) { busy << b; }));
    prompts.checkAllUsed();
    // The callback reports busy once at the start and is released once at the end.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    // Only address 5 remains, so the unit moved and no longer answers at 1; the shell and the view
    // follow it.
    EXPECT_EQ(sim.bus().addresses(), QList<quint8>{5});
    EXPECT_EQ(shell().glDeviceID, 5);
    EXPECT_EQ(view.deviceIdText(), "05");
}
