/*
 * Checks parameter cells, the fixed-size table built from them and the shared state that holds
 * such tables. A cell is empty, null, a number or text, and the tests pin down how these kinds
 * compare, convert and pass to and from QVariant. Table tests address a cell by three indexes. The
 * last test changes global state, so it resets that state both before and after its work.
 */
#include "params/ParamState.h"
#include "params/ParamTable.h"

#include <QSqlField>
#include <gtest/gtest.h>

using namespace vz;
using C = ParamColumn;

TEST(ParamCell, KeepsEmptyNullNumberAndTextApart)
{
    const ParamCell empty;
    const ParamCell null = ParamCell::null();
    const ParamCell zero(0);
    const ParamCell blank(QString(""));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(zero.isNumber());
    EXPECT_TRUE(blank.isText());
    // All four read as 0 or "", yet none equals another.
    const ParamCell all[] = {empty, null, zero, blank};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(all[i] == all[j], i == j) << i << " " << j;
    EXPECT_EQ(empty.toText(), "");
    EXPECT_EQ(null.toNumber(), 0.0);
}

TEST(ParamCell, TakesDatabaseFieldsAsTheyCome)
{
    // What the SQLite driver gives for NULL, INTEGER, REAL and TEXT fields.
    const QVariant sqlNull = QSqlField(QStringLiteral("x"), QMetaType::fromType<qlonglong>()).value();
    // A typed field without a value gives a QVariant that is valid but null; a default QVariant is
    // invalid and becomes an empty cell instead.
    ASSERT_TRUE(sqlNull.isNull());
    EXPECT_TRUE(ParamCell::fromVariant(sqlNull).isNull());
    EXPECT_TRUE(ParamCell::fromVariant(QVariant()).isEmpty());
    EXPECT_EQ(ParamCell::fromVariant(QVariant(qlonglong(451))), ParamCell(451));
    EXPECT_EQ(ParamCell::fromVariant(QVariant(7.5)), ParamCell(7.5));
    // Text that looks numeric must stay text: as a number, "0.0" would read back as "0" and lose
    // its decimal.
    const ParamCell picture = ParamCell::fromVariant(QVariant(QStringLiteral("0.0")));
    EXPECT_TRUE(picture.isText());
    EXPECT_EQ(picture.toText(), "0.0");

    EXPECT_TRUE(ParamCell::null().toVariant().isNull());
    EXPECT_FALSE(ParamCell().toVariant().isValid());
}

TEST(ParamCell, ConvertsBetweenNumberAndText)
{
    // Leading blanks are skipped and reading stops at the first character that cannot continue the
    // number.
    EXPECT_EQ(ParamCell(QStringLiteral(" 451abc")).toNumber(), 451.0);
    EXPECT_EQ(ParamCell(QStringLiteral("abc")).toNumber(), 0.0);
    EXPECT_EQ(ParamCell(3.28084).toText(), "3.28084");
    EXPECT_EQ(ParamCell(60000.0).toText(), "60000");
    EXPECT_EQ(ParamCell(0.1 + 0.2).toText(), "0.3"); // general form: 15 significant digits
}

TEST(ParamTable, HasTheFullSizeAndRefusesAddressesOutsideIt)
{
    ParamTable t;
    EXPECT_TRUE(t.at(12, 35, 18).isEmpty());
    EXPECT_TRUE(t.set(12, 35, 18, QStringLiteral("last")));
    EXPECT_EQ(t.at(12, 35, C::LabelSuffix).toText(), "last");

    // Each address puts one index just past an end and keeps the other two valid, so every bound
    // is tested alone.
    const int outside[][3] = {{13, 0, 0}, {0, 36, 0}, {0, 0, 19}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const auto& a : outside) {
        EXPECT_FALSE(t.set(a[0], a[1], a[2], 1)) << a[0] << "," << a[1] << "," << a[2];
        EXPECT_TRUE(t.at(a[0], a[1], a[2]).isEmpty());
    }
    EXPECT_FALSE(t.copyRow(0, 36, 0, 0));
    // Nothing but the one cell changed.
    ParamTable expected;
    expected.set(12, 35, 18, QStringLiteral("last"));
    EXPECT_EQ(t, expected);
}

TEST(ParamTable, CopyRowCopiesEveryColumn)
{
    ParamTable t;
    // Distinct numbers reveal a column copied to the wrong place, and column 0 holds the number 0,
    // which differs from an empty cell.
    for (int c = 0; c < ParamTable::kColumns; ++c)
        t.set(2, 4, c, c == 3 ? ParamCell::null() : ParamCell(c * 10));
    // The destination comes first: row 4 of menu 2 is copied to row 2 of menu 0.
    ASSERT_TRUE(t.copyRow(0, 2, 2, 4));
    for (int c = 0; c < ParamTable::kColumns; ++c)
        EXPECT_EQ(t.at(0, 2, c), t.at(2, 4, c)) << c;
}

TEST(ParamState, StoredTablesAreCopiesNotShared)
{
    ParamState::reset();
    ParamState& s = params();
    s.storedTables[11].set(0, 0, C::Label, QStringLiteral("stored"));
    s.gvParamTable = *s.storedTable(11);
    s.gvParamTable.set(0, 0, C::Label, QStringLiteral("changed"));
    s.gvParamTable.set(0, 0, C::WorkingValue, 5);
    EXPECT_EQ(s.storedTable(11)->at(0, 0, C::Label).toText(), "stored");
    EXPECT_TRUE(s.storedTable(11)->at(0, 0, C::WorkingValue).isEmpty());
    // A number with no stored table gives a null pointer, so check before dereferencing.
    EXPECT_EQ(s.storedTable(12), nullptr);

    EXPECT_FALSE(GetIsRemoteSwitch());
    SetIsRemoteSwitch(true);
    EXPECT_TRUE(GetIsRemoteSwitch());
    ParamState::reset();
    EXPECT_FALSE(GetIsRemoteSwitch());
    EXPECT_TRUE(params().storedTables.empty());
}
