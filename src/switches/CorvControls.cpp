/*
 * Builds the window's layout as plain data and later shifts part of it. DesignControls fills a
 * fresh CorvControls with the places of all rows and the buttons, in the state where the lower
 * frames are hidden. ShowLowerFrames then changes that same structure when those frames are opened
 * or closed. FrameOfRow tells which frame a row's coordinates are relative to, so a row moved to
 * another frame needs a change both there and in its place.
 */
#include "switches/CorvControls.h"

namespace vz::sw {

Frame FrameOfRow(int row)
{
    switch (row) {
    case 0: case 1: case 2: case 3: case 4: case 23: case 28: return Frame::Sw;
    case 5: case 6: case 7: case 8: case 9: case 30: return Frame::Delay;
    case 10: case 11: case 12: case 13: case 27: case 29: return Frame::Disp;
    case 18: case 19: case 20: case 21: return Frame::Log;
    case 14: case 15: case 16: case 17: case 22: case 24: case 25: case 26: return Frame::Other;
    // Rows 31 to 36 end here, and so does any number outside the table.
    default: return Frame::Hidden;
    }
}


// Frame tops, lamps and the enabled flags are not set here and keep the initial values of their
// structs.
CorvControls DesignControls()
{
    CorvControls c;
    // Design places of the rows (label left / combo left, width; tops).
    const auto place = [&c](int row, int labelLeft, int labelWidth, int comboLeft, int comboWidth, int top,
                              int labelTop = -1) {
        // A labelTop of -1 puts the label level with its combo; rows 13 and 21 pass their own
        // value, which sets the label 15 twips higher.
        RowPlace& p = c.rows[size_t(row)];
        p.label = {labelLeft, labelTop < 0 ? top : labelTop, labelWidth};
        p.combo = {comboLeft, top, comboWidth};
    };
    // Tops and rows are paired by index, so both lists must keep the same length and order: row 23
    // is sixth and gets 2280.
    const int swTops[] = {240, 645, 1050, 1455, 1860, 2280, 2685};
    const int swRows[] = {0, 1, 2, 3, 4, 23, 28};
    for (int i = 0; i < 7; ++i)
        place(swRows[i], 60, 1600, 1705, 1490, swTops[i]);
    place(5, 60, 1450, 1550, 1100, 240);
    place(6, 60, 1450, 1550, 1100, 645);
    place(7, 60, 1450, 1550, 1100, 1050);
    place(30, 60, 1450, 1550, 1100, 1440);
    // Rows 8 and 9 form a second column, level with rows 6 and 7.
    place(8, 2750, 1050, 3825, 795, 645);
    place(9, 2750, 1050, 3825, 795, 1050);
    const int dispRows[] = {10, 11, 12, 13, 27, 29};
    const int dispTops[] = {240, 645, 1050, 1455, 1845, 2250};
    for (int i = 0; i < 6; ++i)
        place(dispRows[i], 60, 1600, 1705, 1490, dispTops[i], dispRows[i] == 13 ? 1440 : -1);
    place(18, 60, 1600, 1705, 1490, 240);
    place(19, 4020, 1600, 5650, 1490, 240);
    place(20, 60, 1600, 1705, 1490, 615);
    place(21, 4020, 1600, 5650, 1490, 615, 600);
    const int columnsLabel[] = {60, 4020, 7980};
    const int columnsCombo[] = {1705, 5650, 9620};
    const int otherRows[] = {14, 15, 22, 16, 17, 24, 25, 26};
    for (int i = 0; i < 8; ++i) {
        // Three lines of three, two and three rows: i = 4 gives column 1 at top 615 for row 17,
        // and i = 5 starts the last line with row 24 in column 0 at 990.
        const int col = i < 3 ? i : (i < 5 ? i - 3 : i - 5);
        const int top = i < 3 ? 240 : (i < 5 ? 615 : 990);
        place(otherRows[i], columnsLabel[col], 1600, columnsCombo[col], 1490, top);
    }
    // Steps of 405 twips, so row 36 lies at 240 + 5 * 405 = 2265.
    for (int row = 31; row <= 36; ++row)
        place(row, 60, 1550, 1650, 1150, 240 + (row - 31) * 405);

    const auto button = [](const QString& caption, int left, int top, int width, int height, bool visible) {
        CommandButton b;
        b.caption = caption;
        b.left = left;
        b.top = top;
        b.width = width;
        b.height = height;
        b.visible = visible;
        return b;
    };
    c.cmdRead = button(QStringLiteral("Read All Parameters"), 60, 3225, 3195, 450, true);
    c.cmdWrite = button(QStringLiteral("Write All Parameters"), 240, 6720, 3195, 450, false);
    c.cmdCorvCalibrat = button(QStringLiteral("CalMounting"), 3630, 3225, 3195, 450, true);
    c.cmdLoadDefaults = button(QStringLiteral("Load Defaults"), 7200, 6720, 3195, 450, true);
    c.cmdResetLog = button(QStringLiteral("Reset LOG"), 7920, 360, 3195, 450, false);
    c.cmdReCalAppParams = button(QStringLiteral("ReCalAppParams"), 60, 2640, 1650, 430, false);
    c.cmdReCalAppParams.toolTip = QStringLiteral("To set HiSpan=10%(4mA)");
    c.cmdAutoset = button(QStringLiteral("Autoset"), 1750, 2640, 1445, 435, false);
    c.cmdAutoset.toolTip = QStringLiteral("To Set HiSpan% to 100%(20mA)");
    c.imageShow = button(QString(), 10680, 3225, 420, 390, true);
    c.imageShow.toolTip = QStringLiteral("Click to show more parameters.");
    c.imageHide = button(QString(), 10680, 6720, 420, 390, false);
    c.imageHide.toolTip = QStringLiteral("Click to hide some parameters.");
    // The height is the lower edge of the command row plus 540: 450 + 3225 + 540 = 4215.
    // ShowLowerFrames uses the same sum, so change both together.
    c.windowHeight = c.cmdCorvCalibrat.height + c.cmdCorvCalibrat.top + 540;
    return c;
}

void ShowLowerFrames(CorvControls& c, bool shown, int top)
{
    // Only the read and calibration buttons and the picture button about to be shown move;
    // cmdWrite and cmdLoadDefaults keep their design top of 6720.
    c.cmdRead.top = top;
    c.cmdCorvCalibrat.top = top;
    (shown ? c.imageHide : c.imageShow).top = top;
    // Must follow the move above, as it uses the new top: 6720 gives 450 + 6720 + 540 = 7710.
    c.windowHeight = c.cmdCorvCalibrat.height + c.cmdCorvCalibrat.top + 540;
    // Exactly one of the two picture buttons is visible at a time.
    c.imageShow.visible = !shown;
    c.imageHide.visible = shown;
    c.frameLogVisible = shown;
    c.frameOtherVisible = shown;
    c.cmdResetLog.visible = shown;
}

}  // namespace vz::sw
