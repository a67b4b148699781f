/*
 * Builds the right-hand grid of a table window and what stands beside it: the shape picture or
 * curve, the space check strip and small helpers for placing and filtering. Cell texts come from
 * the shared VesselState; a single line edit laid over the current cell takes entries, which are
 * checked against limits from the neighbouring rows and handed to a commit function given at
 * construction. The owner calls fill() for headings, colours and texts, then setEditCell() and
 * openEditor(). From there key presses and scrolling drive the editor, and each route passes
 * through txtEditPara_LostFocus() before the editor moves or is parked. The tag, parked, suppress
 * and busy marks decide whether that step commits anything.
 */
#include "tables/TableGrid.h"

#include "core/EntryFilters.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Status.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/system/Waiter.h"
#include "shell/Twips.h"
#include "tables/VesselEntry.h"
#include "tables/VolumeUnits.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace vz::tables {

namespace {

// Places in twips: the grid at the right of the window, its columns and rows, and the curve in
// the place of the shape picture at the left.
constexpr double kGridLeft = 7380;
constexpr double kGridTop = 90;
constexpr double kGridWidth = 3120;
constexpr double kGridHeight = 6600;
// The four columns take 400 + 780 + 650 + 1000 = 2830 of the 3120 twips in kGridWidth. The other
// 290 serve the scroll bar and the frame, and fitHeadings() gives any remainder to columns whose
// heading is too long.
constexpr std::array<double, 4> kColumnWidth{400, 780, 650, 1000};  // "  Mat(m)" whole
constexpr double kRowHeight = 243;
constexpr double kCurveLeft = 480;
constexpr double kCurveTop = 1230;
constexpr double kCurveSide = 3300;

// Colours (0x00BBGGRR): frames and labels, grid banding, locked cells, the number column.
constexpr uint32_t kFrameColour = 0x00800000;
// Blue stands first in these values: 0x00C0FFFF is red FF, green FF, blue C0, a pale yellow. Read
// as RRGGBB it would come out a pale cyan.
constexpr uint32_t kBandColour = 0x00C0FFFF;
constexpr uint32_t kWindowColour = 0x80000005;
constexpr uint32_t kLockedColour = 0x008080FF;
constexpr uint32_t kFixedColour = 0x8000000F;

// The value of editTag_ that makes txtEditPara_LostFocus() check and commit the entry. The tag
// otherwise holds "Tab" after a Tab move, or is empty for an untouched cell.
const QString kChanged = QStringLiteral("Changed");

}  // namespace

// ---- Helpers

void Place(QWidget* w, double left, double top, double width, double height)
{
    w->setGeometry(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

QLabel* TableLabel(QWidget* parent, const QString& text, bool bold)
{
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ColourFromVb(kFrameColour));
    l->setPalette(p);
    if (bold) {
        QFont lf = l->font();
        lf.setBold(true);
        l->setFont(lf);
    }
    return l;
}

QString TableFrameStyle()
{
    return QStringLiteral("QGroupBox { color: %1; }").arg(ColourFromVb(kFrameColour).name());
}

void FilterNumericEntry(QLineEdit* box)
{
    // Characters are handed over by reference, so VellKeyPress can alter them one by one. The
    // entry rule below judges the text as a whole with NumericText, the same reader that later
    // takes the number in txtEditPara_LostFocus() and cmdAdv_Click().
    EntryCharacters* check = FilterEntry(box, [](const QString& entered) {
        return FilterEnteredText(entered, [](int16_t& key) { VellKeyPress(key, true); });
    });
    // A typed or pasted "," goes in as "." (the number boxes' character rule); a paste or drop
    // is one number or nothing.
    check->setEntryRule([](const QString& text) { return NumericText(text).has_value(); });
}

bool IsEnter(const QKeyEvent* key)
{
    return IsEnterKey(key);
}

// ---- picCal

VolumeCurveBox::VolumeCurveBox(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void VolumeCurveBox::setCurve(const VolumeCurve& curve)
{
    // The box keeps its own copy, because painting happens later, whenever Qt asks for it, and
    // must not depend on the caller's curve.
    curve_ = curve;
    clear_ = false;
    update();
}

void VolumeCurveBox::clear()
{
    // After this only the grey frame is painted, until setCurve() lifts the mark again.
    curve_ = {};
    clear_ = true;
    update();
}

void VolumeCurveBox::setTraceColour(const QColor& colour)
{
    trace_ = colour;
    update();
}

void VolumeCurveBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    // The callback is optional; a box without one just passes the double-click to the base class.
    if (onDoubleClick)
        onDoubleClick();
}

void VolumeCurveBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(Qt::gray, 0));
    // The frame is drawn in pixels, before the scale below is set. An outline reaches one pixel
    // past the width it is given, so for a box 200 pixels wide the rectangle is 199 wide and its
    // right edge falls on the last column, 199, instead of outside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (clear_)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing window runs 0 to 3800 in both directions, y downwards.
    p.setTransform(QTransform::fromScale(width() / kCurveSize, height() / kCurveSize));
    QPen tick(Qt::black, 0);
    tick.setCosmetic(true);
    p.setPen(tick);
    for (const QLineF& l : curve_.ticks)
        p.drawLine(l);
    QPen trace(trace_, 1.5);
    // A cosmetic pen keeps its width in pixels whatever the scale. Without it, a box 380 pixels
    // wide, at a scale of 0.1, would thin the trace from 1.5 to 0.15 pixel.
    trace.setCosmetic(true);
    p.setPen(trace);
    for (const QLineF& l : curve_.trace)
        p.drawLine(l);
}

// ---- The shape picture and the curve

void TablePictures::build(QWidget* window)
{
    // The shape picture and the curve overlap at the left of the window, so showCurve() must keep
    // just one of them visible.
    picShape = new QLabel(window);
    picShape->move(TwipsToPx(120), TwipsToPx(1170));
    picCal = new VolumeCurveBox(window);
    picCal->setObjectName(QStringLiteral("picCal"));
    Place(picCal, kCurveLeft, kCurveTop, kCurveSide, kCurveSide);
    const std::array<const char*, 5> picTexts{"Material", "0", "100%", "100%", "Vol"};
    for (std::size_t i = 0; i < labPic.size(); ++i)
        labPic[i] = TableLabel(window, QString::fromLatin1(picTexts[i]));
    // The label row under the curve starts at 1230 + 3300 + 30 = 4560. "Material" is centred on
    // the curve: its box runs from 480 + 1650 - 450 = 1680 to 2580, with its middle at 2130, which
    // is also the curve's.
    const double under = kCurveTop + kCurveSide + 30;
    Place(labPic[0], kCurveLeft + kCurveSide / 2 - 450, under, 900, 240);
    labPic[0]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Place(labPic[1], kCurveLeft - 60, under, 300, 240);
    Place(labPic[2], 0, kCurveTop - 30, 470, 240);  // "100%" whole, clear of the curve
    // Right-aligned and wide, since draw() replaces the text with the curve's span label: the box
    // ends at 2580 + 1200 = 3780, level with the curve's right edge, and longer texts grow to the
    // left.
    Place(labPic[3], kCurveLeft + kCurveSide - 1200, under, 1200, 240);
    labPic[3]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Place(labPic[4], 60, kCurveTop + kCurveSide / 2 - 120, 405, 240);
}

void TablePictures::draw(const VolumeCurve& curve)
{
    picCal->setCurve(curve);
    labPic[3]->setText(curve.spanLabel);
}

void TablePictures::showCurve(bool show, QPushButton* toggle)
{
    // The button names what the next press will do, not what is shown now: "Hide Graph" while the
    // curve is visible.
    toggle->setText(show ? QStringLiteral("Hide Graph") : QStringLiteral("Show Graph"));
    toggle->setToolTip(show ? QStringLiteral("Hide Linearization") : QStringLiteral("Show Linearization"));
    picCal->setVisible(show);
    for (QLabel* l : labPic)
        l->setVisible(show);
    picShape->setVisible(!show);
}

// ---- The engineering check

void SpaceCheckStrip::build(QWidget* window, double top)
{
    const std::array<const char*, 4> advTexts{"Space: ", "Vol: ", "Mat: ", "Vol%:  "};
    // The index order is not the order on screen. From left to right stand Space (0), Mat (2),
    // Vol% (3) and Vol (1), so cmdAdv_Click() must fill the boxes by index and not by position.
    const std::array<double, 4> advLeft{120, 5760, 2760, 4260};
    for (std::size_t i = 0; i < 4; ++i) {
        Label1[i] = TableLabel(window, QString::fromLatin1(advTexts[i]));
        Label1[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // For index 0 the label spans 60 to 720, the box 780 to 1560, and the "Calculate" button
        // follows from 1620 to 2640, before the "Mat: " label at 2700. A wider box would run into
        // the button.
        Place(Label1[i], advLeft[i] - 60, top + 60, 660, 300);  // up to its box: "Space: " whole
        txtAdv[i] = new QLineEdit(window);
        txtAdv[i]->setAlignment(Qt::AlignRight);
        Place(txtAdv[i], advLeft[i] + 660, top + 60, 780, 300);
        // Only the space is typed in; the other three boxes show results.
        if (i > 0)
            txtAdv[i]->setReadOnly(true);
    }
    cmdAdv = new QPushButton(QStringLiteral("Calculate"), window);
    Place(cmdAdv, 1620, top + 45, 1020, 330);
}

void SpaceCheckStrip::setVisible(bool visible)
{
    // The controls are children of the window itself, with no common container, so they are
    // switched one by one.
    cmdAdv->setVisible(visible);
    for (std::size_t i = 0; i < 4; ++i) {
        txtAdv[i]->setVisible(visible);
        Label1[i]->setVisible(visible);
    }
}

void SpaceCheckStrip::cmdAdv_Click(const VesselState& s)
{
    // Results go first, so that a refused entry or a failed check does not leave the previous
    // answer standing beside the new space.
    for (const std::size_t i : {1, 2, 3})
        txtAdv[i]->clear();
    const QString typed = txtAdv[0]->text();
    const std::optional<double> space = NumericText(typed);
    if (!space) {
        SetStatusPanel(ConvertFailedText(typed.trimmed()));
        return;
    }
    const SpaceCheck r = CheckSpace(s, *space);
    if (!r.failText.isEmpty()) {
        SetStatusPanel(r.failText);
        return;
    }
    txtAdv[3]->setText(r.volPercent);
    txtAdv[2]->setText(r.material);
    txtAdv[1]->setText(r.volume);
}

// ---- The grid

TableGrid::TableGrid(VesselState& s, CellCommit commit, int& busy, QWidget* window)
    : QTableWidget(kPointCount, 4, window), s_(s), commit_(commit), busy_(busy), window_(window)
{
    setObjectName(QStringLiteral("MSFlexGridCal"));
    verticalHeader()->hide();
    // The style's smallest row height can exceed the 243 twips wanted here, so the minimum is
    // lowered before the row height is set.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(TwipsToPx(kRowHeight));
    horizontalHeader()->setFixedHeight(TwipsToPx(kRowHeight) + 2);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Qt's own cell editing and selection stay off; entries go through txtEditPara_ alone, where
    // the limits and the commit apply.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);  // keys go to the cell editor
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cells as narrow as the old grid's: a smaller font and no padding, so "100.00" fits.
    // The headings keep the window's font, set on them so that they keep it when the grid moves
    // into a scroll area on a small screen.
    headingFont_ = font();
    horizontalHeader()->setFont(headingFont_);
    verticalHeader()->setFont(font());
    QFont gridFont = font();
    gridFont.setPointSizeF(7.5);
    setFont(gridFont);
    setStyleSheet(QStringLiteral("QTableWidget::item { padding: 0px 1px 0px 0px; }"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < 4; ++c)
        setColumnWidth(c, TwipsToPx(kColumnWidth[std::size_t(c)]));
    for (int r = 0; r < kPointCount; ++r)
        for (int c = 0; c < 4; ++c) {
            // Each cell gets its item here, once. fill() and refreshCellTexts() use item() without
            // a null test and rely on it.
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 0)
                item->setBackground(ColourFromVb(kFixedColour));
            setItem(r, c, item);
        }
    Place(this, kGridLeft, kGridTop, kGridWidth, kGridHeight);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { gridScrolled(); });

    // The editor is a child of the window, not of the grid's viewport. It therefore does not move
    // when the grid scrolls: ShowCellEditor() maps the cell's place into window coordinates, and
    // gridScrolled() takes the editor away.
    txtEditPara_ = new QLineEdit(window);
    txtEditPara_->setObjectName(QStringLiteral("txtEditPara"));
    txtEditPara_->setAlignment(Qt::AlignRight);
    txtEditPara_->setFrame(false);
    txtEditPara_->hide();
    FilterNumericEntry(txtEditPara_);
    // textEdited reports the user's edits only. The setText() calls that load or restore a cell do
    // not mark it as changed.
    connect(txtEditPara_, &QLineEdit::textEdited, this, [this] { txtEditPara_Change(); });
    // Qt asks the filter installed last first, so the grid sees Enter, Tab and the arrows before
    // filters installed earlier and before the line edit itself.
    txtEditPara_->installEventFilter(this);
}

bool TableGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtEditPara_ && e->type() == QEvent::KeyPress)
        return editorKeyPress(static_cast<QKeyEvent*>(e));
    return QTableWidget::eventFilter(watched, e);
}

void TableGrid::fitHeadings()
{
    QHeaderView* header = horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Pixels a column lacks for its heading in the given font, with the header's margin on both
    // sides; 0 when it fits or when the column has no heading yet.
    const auto shortOf = [this, margin](const QFont& f, int c) {
        const QTableWidgetItem* h = horizontalHeaderItem(c);
        return h ? std::max(0, QFontMetrics(f).horizontalAdvance(h->text()) + 2 * margin - columnWidth(c)) : 0;
    };
    const auto fits = [this, &shortOf](const QFont& f) {
        for (int c = 0; c < columnCount(); ++c)
            if (shortOf(f, c) > 0)
                return false;
        return true;
    };
    // The columns as designed; the distance table's headings ("ADist(m)", "DistDiff(ft)") are
    // longer than the volume and flow tables' in the same columns. A column short of room for
    // its heading takes what the grid has beside its columns, then the headings go smaller,
    // half a point at a time, down to 7 points.
    int spare = contentsRect().width() - verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c) {
        // Widths start from the design on every call, so columns widened for one table's headings
        // do not stay wide for the next.
        setColumnWidth(c, TwipsToPx(kColumnWidth[std::size_t(c)]));
        spare -= columnWidth(c);
    }
    // Room is given from left to right until it runs out. With 10 pixels spare, column 1 short by
    // 6 and column 3 short by 8, column 1 gets 6 and column 3 the last 4; the missing 4 are left
    // to the smaller font.
    for (int c = 0; c < columnCount() && spare > 0; ++c) {
        const int more = std::min(spare, shortOf(headingFont_, c));
        setColumnWidth(c, columnWidth(c) + more);
        spare -= more;
    }
    QFont f = headingFont_;
    // A 9 point font can go 8.5, 8, 7.5, 7 and stops there. A font already below 7 keeps its size,
    // and so does one set in pixels, whose point size reads -1: in both cases half a point less is
    // under the limit at once.
    const double smallest = std::min(7.0, f.pointSizeF());
    while (!fits(f) && f.pointSizeF() - 0.5 >= smallest)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    header->setFont(f);
}

void TableGrid::fill(const QStringList& headings)
{
    // The headings must be in place before fitHeadings(), which measures their texts.
    setHorizontalHeaderLabels(headings);
    fitHeadings();
    const QColor band = ColourFromVb(kBandColour);
    const QColor window = ColourFromVb(kWindowColour, palette());
    const QColor locked = ColourFromVb(kLockedColour);
    for (int r = 1; r <= kPointCount; ++r) {
        const CellColour colour = CellColourOf(s_, r);
        for (int c = 1; c < 4; ++c) {
            QTableWidgetItem* cell = item(r - 1, c);
            cell->setBackground(colour == CellColour::Locked ? locked : colour == CellColour::Band ? band : window);
            // The lock is stored with the cell, apart from its colour, for lockedCell() to read.
            // Column 0 is left out of this loop and keeps the fixed colour set in the constructor.
            cell->setData(Qt::UserRole, colour == CellColour::Locked);
        }
    }
    refreshCellTexts();
    setRowHidden(0, RowOneHidden(s_));
}

void TableGrid::refreshCellTexts()
{
    // Renews the texts only. Colours, lock marks and the hidden first row are set by fill(), so a
    // change that affects those needs the full call.
    for (int r = 1; r <= kPointCount; ++r)
        for (int c = 0; c < 4; ++c)
            item(r - 1, c)->setText(CellText(s_, r, c, params().gdDistFactor));
}

QString TableGrid::cellText(int row, int column) const
{
    // Rows count from 1 here and row 0 is the heading row, while the widget counts its data rows
    // from 0; hence the row - 1 in this and the following methods.
    if (row == 0)
        return horizontalHeaderItem(column) ? horizontalHeaderItem(column)->text() : QString();
    const QTableWidgetItem* cell = item(row - 1, column);
    return cell ? cell->text() : QString();
}

bool TableGrid::rowHidden(int row) const
{
    return isRowHidden(row - 1);
}

bool TableGrid::lockedCell(int row, int column) const
{
    if (column < 1)
        return false;
    const QTableWidgetItem* cell = item(row - 1, column);
    return cell && cell->data(Qt::UserRole).toBool();
}

double TableGrid::cellNumber(int row, int column) const
{
    // The number is read from the text on display, not from s_, so the old value and the limits
    // taken from it are as precise as what the user sees.
    return LeadingDecimal(cellText(row, column));
}

bool TableGrid::editorShown() const
{
    // isHidden() is true only for a widget hidden itself, so the editor still counts as shown
    // while its window is not on screen.
    return !parked_ && !txtEditPara_->isHidden();
}

void TableGrid::setEditCell(int row, int column)
{
    // Only notes the cell; ShowCellEditor() tests the range and leaves the editor as it was for a
    // row outside 1 to kPointCount or a column outside 1 to 3.
    curRow_ = row;
    curCol_ = column;
}

void TableGrid::openEditor()
{
    ShowCellEditor();
    txtEditPara_GotFocus();
}

void TableGrid::ShowCellEditor()
{
    if (curRow_ < 1 || curRow_ > kPointCount || curCol_ < 1 || curCol_ > 3)
        return;
    const QModelIndex at = model()->index(curRow_ - 1, curCol_);
    const QRect cell = visualRect(at);
    // The new cell starts as untouched; a "Changed" left from the cell before would commit this
    // one without any typing.
    editTag_.clear();
    oldValue_ = cellNumber(curRow_, curCol_);
    txtEditPara_->setText(cellText(curRow_, curCol_));
    // A cell in the hidden row, or one whose centre is scrolled out of view, gets no visible
    // editor, since the line edit would otherwise lie over other parts of the window.
    if (isRowHidden(curRow_ - 1) || !viewport()->rect().contains(cell.center())) {
        parkEditor();
    } else {
        const QPoint topLeft = viewport()->mapTo(window_, cell.topLeft());
        txtEditPara_->setGeometry(QRect(topLeft, cell.size()));
        txtEditPara_->show();
        txtEditPara_->raise();
        parked_ = false;
    }
    // The limits are fixed when the cell opens, from the same column in the rows above and below.
    // The first and last rows lack a neighbour and use their own value in its place.
    const double own = oldValue_;
    const double above = curRow_ > 1 ? cellNumber(curRow_ - 1, curCol_) : own;
    const double below = curRow_ < kPointCount ? cellNumber(curRow_ + 1, curCol_) : own;
    limits_ = LimitsOf(KindOf(s_.VesselID), curRow_, above, own, below);
}

// The arrows move within columns 1 to 3 and rows 2 to 32; row 1 is not reached with them.
bool TableGrid::MoveCellEditor(int key)
{
    bool moved = false;
    switch (key) {
    case Qt::Key_Up:
        if (curRow_ >= 3) {
            --curRow_;
            moved = true;
        }
        break;
    case Qt::Key_Down:
        if (curRow_ < kPointCount) {
            ++curRow_;
            moved = true;
        }
        break;
    case Qt::Key_Right:
        if (curCol_ == 1 || curCol_ == 2) {
            ++curCol_;
            moved = true;
        }
        break;
    case Qt::Key_Left:
        if (curCol_ == 2 || curCol_ == 3) {
            --curCol_;
            moved = true;
        }
        break;
    default:
        break;
    }
    if (moved) {
        // scrollTo() can move the scroll bar, whose signal runs gridScrolled(). The mark stops
        // that from treating the move as the user's scrolling, which would commit and park the
        // editor.
        scrollingByKeys_ = true;
        scrollTo(model()->index(curRow_ - 1, curCol_));
        scrollingByKeys_ = false;
    }
    return moved;
}

// Enter and Tab walk the cells from point 0 upwards: the next column, or column 1 of the row
// above; they stop at the last cell of the last row they reach.
void TableGrid::moveToNextCell(const QString& how)
{
    if (curRow_ < 1)
        return;
    if (curCol_ == 3) {
        // From column 3 of row 32 the walk goes on at column 1 of row 31. Once the row is down to
        // lastRowByEnter_, column 3 is the end and the cell stays where it is.
        if (curRow_ <= lastRowByEnter_)
            return;
        curCol_ = 1;
        --curRow_;
    } else {
        ++curCol_;
    }
    scrollingByKeys_ = true;
    scrollTo(model()->index(curRow_ - 1, curCol_));
    scrollingByKeys_ = false;
    editTag_ = how;
    ShowCellEditor();
    txtEditPara_GotFocus();
    // ShowCellEditor() has cleared the tag, so "Tab" is set again here for the next
    // txtEditPara_LostFocus(), which then gives the focus back to the editor. After Enter the tag
    // stays empty.
    if (how == QStringLiteral("Tab"))
        editTag_ = how;
}

bool TableGrid::editorKeyPress(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The result is not looked at: the walk goes on after a refused value too. Returning true
        // consumes the key, which for Tab keeps Qt from moving the focus to another control.
        txtEditPara_LostFocus();
        moveToNextCell(QStringLiteral("Enter"));
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!blSuppressCommit_)
            txtEditPara_LostFocus();
        moveToNextCell(QStringLiteral("Tab"));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        txtEditPara_LostFocus();
        if (MoveCellEditor(key->key())) {
            ShowCellEditor();
            txtEditPara_GotFocus();
        }
        return true;
    default:
        return false;  // characters pass the editor's check (FilterNumericEntry)
    }
}

void TableGrid::txtEditPara_GotFocus()
{
    // A parked editor gets no focus, and a suppression set by abandonCellEdit() then stays in
    // force.
    if (!editorShown())
        return;
    txtEditPara_->setFocus();
    txtEditPara_->selectAll();
    blSuppressCommit_ = false;
}

void TableGrid::txtEditPara_Change()
{
    const std::optional<double> typed = NumericText(txtEditPara_->text());
    // Compared as numbers, so adding a 0 to "12.5" leaves the cell untouched. Text that is no
    // number counts as a change, so that it is reported on leaving. Once set, the mark stays even
    // if the old value is typed again.
    if (!typed || *typed != oldValue_)
        editTag_ = kChanged;
}

bool TableGrid::txtEditPara_LostFocus()
{
    // Called directly by the key handling, gridScrolled() and commitLeftCell(). True means the
    // entry was taken or there was nothing to do; false means it was refused, or the window closed
    // or the editor was parked during the wait.
    SetStatusPanel(QString());
    if (blSuppressCommit_ || closed_ || busy_ > 0)
        return true;
    if (editTag_ == kChanged && editorShown()) {
        if (!allowInput2Tbl(int16_t(curRow_), int16_t(curCol_), s_.VesselID)) {
            txtEditPara_->clear();
            parkEditor();
            return false;
        }
        const QString typed = txtEditPara_->text();
        const std::optional<double> number = NumericText(typed);
        if (!number) {
            // Not a number as a whole: refused like a value out of range, the cell's value back.
            SetStatusPanel(ConvertFailedText(typed.trimmed()));
            txtEditPara_->setText(cellText(curRow_, curCol_));
            return false;
        }
        const double v = *number;
        oldValue_ = v;
        QPointer<TableGrid> self(this);
        {
            // BusyWhile covers just the wait, so that a further call arriving meanwhile ends at
            // the busy_ test above. The block closes before the value is checked and committed.
            const BusyWhile busy(busy_);
            WaitMs(200);
        }
        // The grid may be gone after the wait, so self is tested before any member is touched. A
        // closed window or a parked editor drops the entry.
        if (!self || closed_ || parked_)
            return false;
        const QString refused = CheckCellValue(KindOf(s_.VesselID), curRow_, curCol_, v, limits_);
        if (!refused.isEmpty()) {
            SetStatusPanel(refused);
            txtEditPara_->setText(cellText(curRow_, curCol_));
            return false;
        }
        const QString failed = commit_(s_, curRow_, curCol_, v, params().gdDistFactor);
        // Texts are read again from s_ whether or not the commit succeeded, so the grid shows what
        // the state now holds.
        refreshCellTexts();
        if (!failed.isEmpty()) {
            SetStatusPanel(failed);
            editTag_.clear();
            return false;
        }
        // Parked before the callback runs, so onCellTaken finds no open edit.
        parkEditor();
        if (onCellTaken)
            onCellTaken();
    }
    if (editTag_ == QStringLiteral("Tab"))
        txtEditPara_GotFocus();
    editTag_.clear();
    return true;
}

void TableGrid::abandonCellEdit()
{
    // The mark outlasts the parking: later txtEditPara_LostFocus() calls commit nothing until an
    // editor is shown again and takes the focus.
    blSuppressCommit_ = true;
    parkEditor();
}

bool TableGrid::commitLeftCell()
{
    // The commit can wait, and the grid can be destroyed in that time, so the pointer is tested
    // before the result. True is returned only for an entry not taken with the grid still alive;
    // the editor, if still shown, then has the focus again.
    QPointer<TableGrid> self(this);
    const bool taken = txtEditPara_LostFocus();
    if (!self || taken)
        return false;
    if (editorShown())
        txtEditPara_GotFocus();
    return true;
}

void TableGrid::parkEditor()
{
    parked_ = true;
    txtEditPara_->hide();
}

bool TableGrid::pressKeepsEdit(const QWidget* w) const
{
    // Using the scroll bar does not count as leaving the cell here; if the grid really scrolls,
    // gridScrolled() ends the edit.
    return w == txtEditPara_ || verticalScrollBar()->isAncestorOf(w) || w == verticalScrollBar();
}

void TableGrid::gridScrolled()
{
    if (scrollingByKeys_ || closed_)
        return;
    // The entry is committed before parking, because txtEditPara_LostFocus() ignores a parked
    // editor and the typed value would be lost.
    txtEditPara_LostFocus();
    parkEditor();
}

}  // namespace vz::tables
