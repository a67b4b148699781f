// Key filters of entry fields, the text-to-number conversion, the date and time entry checks,
// display text of database fields and the room beside a window.

#include "CoreTestSupport.h"
#include "core/EntryFilters.h"
#include "platform/windows/StatusSink.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace vz;

namespace {

class RecordingKeys : public KeySender {
public:
    void sendKeys(const QString& keys, bool wait) override { sent.append(keys + (wait ? "/wait" : "")); }
    QStringList sent;
};
using ScopedKeys = test::Installed<KeySender, RecordingKeys>;

int16_t filtered(int16_t key, bool digitsOnly, std::optional<bool> minusAllowed = std::nullopt)
{
    if (minusAllowed)
        NumericKeyFilter(key, digitsOnly, *minusAllowed);
    else
        VellKeyPress(key, digitsOnly);
    return key;
}

}  // namespace

TEST(EntryFilters, KeysPassOrDropAndEnterMovesToTheNextField)
{
    ScopedKeys keys;
    // digits only: 7, ".", Backspace pass; a letter and "-" are dropped
    EXPECT_EQ(filtered('7', true), '7');
    EXPECT_EQ(filtered('.', true), '.');
    EXPECT_EQ(filtered(kKeyBackspace, true), kKeyBackspace);
    EXPECT_EQ(filtered('a', true), 0);
    EXPECT_EQ(filtered('-', true), 0);
    // a "," in a number box is its decimal mark: it goes in as ".", never dropped
    EXPECT_EQ(filtered(',', true), '.');
    EXPECT_EQ(filtered(',', true, true), '.');
    // everything passes when not digits only
    EXPECT_EQ(filtered('a', false), 'a');
    EXPECT_EQ(filtered(',', false), ',');
    // minus by permission
    EXPECT_EQ(filtered('-', true, true), '-');
    EXPECT_EQ(filtered('-', true, false), 0);
    EXPECT_TRUE(keys.sent.isEmpty());

    // Enter is dropped and becomes a move to the next field, not waiting for it
    EXPECT_EQ(filtered(kKeyEnter, true), 0);
    EXPECT_EQ(filtered(kKeyEnter, false, true), 0);
    EXPECT_EQ(keys.sent, (QStringList{"{TAB}", "{TAB}"}));
}

// Typed or pasted, a number box's text ends the same: "," as ".", never dropped, so that the
// figures around it never join (4,8 is no 48, 502,0 no 5020).
TEST(EntryFilters, NumberBoxesTakeTheCommaAsTheDecimalMark)
{
    const struct {
        const char* entered;
        bool minusAllowed;
        const char* kept;
    } cases[] = {
        {"4,8", false, "4.8"},
        {"0,2", false, "0.2"},
        {"502,0", false, "502.0"},
        {"1.5", false, "1.5"},
        {"-1,5", false, "1.5"},
        {"-1,5", true, "-1.5"},
        {"1 5e", false, "15"},
        {"abc", false, ""},
    };
    for (const auto& c : cases) {
        const QString kept = FilterEnteredText(QString::fromLatin1(c.entered), [&c](int16_t& key) {
            NumberKeyPress(key, c.minusAllowed);
        });
        EXPECT_EQ(kept, QString::fromLatin1(c.kept)) << c.entered;
    }
}

TEST(EntryFilters, TextToDecimalTrimsTheCallersTextAndTakesEitherMark)
{
    test::ScopedStatus status;
    QString text = QStringLiteral(" 12,75 ");
    EXPECT_FLOAT_EQ(TextToDecimal(text), 12.75f);
    EXPECT_EQ(text, QStringLiteral("12,75"));
    QString letters = QStringLiteral("abc");
    EXPECT_FLOAT_EQ(TextToDecimal(letters), 0.0f);

    test::ScopedPrompts prompts;
    prompts.expectMessage(Prompts::OK, QStringLiteral("Converting 1e40 to decimal value failed."));
    QString huge = QStringLiteral("1e40");
    EXPECT_FLOAT_EQ(TextToDecimal(huge), -1.0f);
}

// The double twin keeps an eighth digit that single precision loses.
TEST(EntryFilters, TextToDoubleKeepsEightDigits)
{
    test::ScopedStatus status;
    QString text = QStringLiteral(" 9999999,9 ");
    EXPECT_EQ(TextToDouble(text), 9999999.9);
    EXPECT_EQ(text, QStringLiteral("9999999,9"));
    QString fsv = QStringLiteral("8765432.1");
    EXPECT_EQ(TextToDouble(fsv), 8765432.1);
    // 1e40 is beyond single precision only: no box.
    test::ScopedPrompts prompts;
    QString large = QStringLiteral("1e40");
    EXPECT_EQ(TextToDouble(large), 1e40);
    EXPECT_TRUE(prompts.shown().empty());
}

TEST(EntryFilters, DateAndTimeChecksNameWhatIsWrong)
{
    test::ScopedStatus status;
    const struct {
        const char* entry;
        bool time;
        bool ok;
        const char* text;  // panel 1 afterwards ("" when untouched)
    } cases[] = {
        {"31/12/99", false, true, ""},
        {"0/0/0", false, true, ""},
        {"32/12/99", false, false, "Date entered is invalid."},
        {"12/13/99", false, false, "Month entered must be <= 12."},
        {"1/1", false, false, "Date entered must be dd/mm/yy."},
        {"x/1/99", false, true, ""},  // a part that is not a number counts as 0
        {"12/13abc/99", false, true, ""},  // as does one that only begins with a number
        {"12/13.5/99", false, false, "Month entered must be <= 12."},
        {"24:00:00", true, true, ""},
        {"25:00:00", true, false, "Hours entered must be <= 24."},
        {"12:60:00", true, false, "Minutes entered must be <= 59."},
        {"12:00:60", true, false, "Seconds entered must be <= 59."},
        {"12:00", true, false, "Date entered must be hh:mm:ss."},
        {"12:xx:00", true, false, "Status:13-Type mismatch"},  // joins the text already shown
    };
    for (const auto& c : cases) {
        status.clear();
        status.setPanelText(kPanelStatus, QStringLiteral("Status:"));
        const QString entry = QString::fromLatin1(c.entry);
        const bool ok = c.time ? CheckTimeEntry(entry.split(QLatin1Char(':')))
                               : CheckDateEntry(entry.split(QLatin1Char('/')));
        EXPECT_EQ(ok, c.ok) << c.entry;
        EXPECT_EQ(status.panelText(kPanelStatus), *c.text ? QString::fromLatin1(c.text) : QStringLiteral("Status:"))
            << c.entry;
    }
}

TEST(EntryFilters, DisplayTextAndRoomBesideAWindow)
{
    EXPECT_EQ(FormatNullSafe(QVariant()), QString());
    EXPECT_EQ(FormatNullSafe(QVariant(QMetaType::fromType<int>())), QString());  // NULL
    EXPECT_EQ(FormatNullSafe(12), QStringLiteral("12"));
    EXPECT_EQ(FormatNullSafe(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(FormatNullSafe(QStringLiteral("Tank 1")), QStringLiteral("Tank 1"));
    EXPECT_EQ(FormatNullSafe(true), QStringLiteral("True"));

    EXPECT_EQ(GetSpaceRightOfForm(1000, 5000, 15360), 9360);
    EXPECT_EQ(GetSpaceRightOfForm(0, 5000, 15360), 10360);
    EXPECT_EQ(GetSpaceRightOfForm(-200, 5000, 15360), 4800);
}
