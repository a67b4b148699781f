// The diagnostics window showing its logic's controls: captions, texts, colours, lists and
// places of its widgets, the layout of each mode, the switch's view, the percent boxes and the
// data grids. Run whenever the logic says its controls changed.

#include "diagnostics/frmDiagnostics.h"
#include "diagnostics/frmDiagnosticsParts.h"

#include "core/ShellState.h"
#include "core/NumberFormat.h"
#include "core/Status.h"
#include "diagnostics/ModeLayout.h"
#include "diagnostics/PlotCanvas.h"
#include "platform/windows/Colours.h"
#include "platform/windows/ListItems.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/RowInput.h"
#include "rows/RowWidgets.h"
#include "screens/common/ParameterScreenWidget.h"
#include "screens/setup/SetupLogic.h"
#include "shell/LaterServices.h"
#include "shell/Twips.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QWindow>

namespace vz::diag {

using namespace window;

void frmDiagnostics::controlsChanged()
{
    if (applying_)
        return;
    applying_ = true;
    const DiagControls& c = logic_->controls();
    setWindowTitle(c.caption);
    if (c.positionTw && !placed_) {
        move(TwipsToPx(c.positionTw->x()), TwipsToPx(c.positionTw->y()));
        placed_ = true;
    }
    showEchoControls(c);
    showDistanceScale(c);
    if (c.layoutVersion != layoutShown_) {
        layoutShown_ = c.layoutVersion;
        applyLayout(c);
    }
    applySwitchControls(c);
    showReadouts(c);
    showSelectors(c);
    showToggles(c);
    if (c.gridsVersion != gridsShown_) {
        gridsShown_ = c.gridsVersion;
        applyGrids(c);
    }
    applying_ = false;
}

// The cycle-time list and the echo display's list and check boxes, set without a change of
// their own.
void frmDiagnostics::showEchoControls(const DiagControls& c)
{
    {
        const QSignalBlocker a(cboCycleTime_);
        setItems(cboCycleTime_, c.cycleTimes);
        cboCycleTime_->setCurrentIndex(c.cycleIndex);
        fraExtraParas_->setVisible(c.cycleVisible);
    }
    const QSignalBlocker a(cboEchoDisp_);
    setItems(cboEchoDisp_, c.echoDisplay);
    cboEchoDisp_->setCurrentIndex(c.echoDisplayIndex);
    Label1_->setVisible(c.mapControlsVisible && !c.switchView);
    chkMapData_->setVisible(c.mapControlsVisible && !c.switchView);
    Label1_->setEnabled(c.mapEnabled);
    chkMapData_->setEnabled(c.mapEnabled);
    chkMapData_->setChecked(c.mapChecked);
    Label2_->setText(c.echoCountLabel);
    chkNoOfEchos_->setChecked(c.echoCountChecked);
}

// The distance scale's list, its scroll bars and the labels of both axes.
void frmDiagnostics::showDistanceScale(const DiagControls& c)
{
    const QSignalBlocker a(cboDistScale_);
    const QSignalBlocker b(HScrollDist_);
    setItems(cboDistScale_, c.distScales);
    cboDistScale_->setCurrentIndex(c.distScaleIndex);
    HScrollDist_->setRange(0, c.scrollMax);
    HScrollDist_->setPageStep(c.scrollLargeChange);
    HScrollDist_->setValue(c.scrollValue);
    HScrollDist_->setEnabled(c.scrollEnabled);
    QSignalBlocker v(vScrollDist_);
    vScrollDist_->setRange(0, c.scrollMax);
    vScrollDist_->setPageStep(c.vScrollLargeChange);
    vScrollDist_->setValue(c.vScrollValue);
    for (int i = 0; i <= 10; ++i) {
        if (i >= 1 && i <= 6 && c.smallAxisLabels && HScaleLab_[size_t(i)]->font().pointSizeF() != 7) {
            QFont small = HScaleLab_[size_t(i)]->font();
            small.setPointSizeF(7);
            HScaleLab_[size_t(i)]->setFont(small);
        }
        ShowFitted(HScaleLab_[size_t(i)], c.distanceLabels[size_t(i)]);
    }
    placeScaleLabels();
    for (int i = 1; i <= 10; ++i) {
        const bool tank = c.tankMode == 1;
        ShowFitted(VScaleLab_[size_t(i)], tank ? c.tankDistanceLabels[size_t(i)]
                                               : (i <= 6 ? c.amplitudeLabels[size_t(i - 1)] : QString()));
    }
}

// The readouts on the chart and the status lamp.
void frmDiagnostics::showReadouts(const DiagControls& c)
{
    ShowFitted(labmA_[0], c.readouts[0]);
    SetStyleSheet(labmA_[1], readout2Sheet_.of(c.readout2Colour, 0, [](uint32_t colour, int) {
        return QStringLiteral("color: %1; background: transparent;").arg(Css(colour));
    }));
    ShowFitted(labmA_[1], c.readouts[1]);
    labmA_[1]->setVisible(c.readout2Visible);
    SetStyleSheet(shapeStatus_, lampSheet_.of(c.lampColour, TwipsToPx(120), [](uint32_t colour, int radius) {
        return QStringLiteral("background: %1; border-radius: %2px;").arg(Css(colour)).arg(radius);
    }));
}

// The three parameter selectors with their value boxes, and the size label on the echo picture.
void frmDiagnostics::showSelectors(const DiagControls& c)
{
    for (int k = 0; k < 3; ++k) {
        const SelectorState& s = c.selectors[size_t(k)];
        QComboBox* selector = cboDiag_[size_t(k)];
        const QSignalBlocker a(selector);
        setItems(selector, QStringList(s.entries.begin(), s.entries.end()));
        selector->setCurrentIndex(s.index);
        const bool visible = s.visible && (k < 2 || c.thirdSelectorVisible);
        selector->setVisible(visible);
        selector->setEnabled(!s.locked);
        QComboBox* box = valueBox(kFirstValueBox + k);
        box->setVisible(visible);
        if (box->lineEdit())
            box->lineEdit()->setReadOnly(c.valueBoxesLocked);
    }
    labSize_->setVisible(c.sizeLabelVisible);
    if (c.sizeLabelVisible) {
        labSize_->setText(c.sizeLabel);
        placeInCanvas(labSize_, picEchoView_, c.sizeLabelAt);
        labSize_->raise();
    }
}

// The mode toggle, the flow transmitter's toggles and the log toggle.
void frmDiagnostics::showToggles(const DiagControls& c)
{
    togMode_->setText(c.modeCaption);
    togMode_->setChecked(c.tankMode == 1);
    togStrevix_->setVisible(c.flowTogglesVisible && c.tankMode == 0);
    togTotLog_->setVisible(c.flowTogglesVisible && c.tankMode == 0);
    // Set from the logic: no click of their own.
    const QSignalBlocker blockFlow(togStrevix_);
    const QSignalBlocker blockLog(togTotLog_);
    togStrevix_->setChecked(c.viewFlowPressed);
    togStrevix_->setText(c.viewFlowCaption);
    togTotLog_->setChecked(c.totLogPressed);
    togTotLog_->setText(c.totLogCaption);
    const QSignalBlocker blockDiagLog(togLog_);
    togLog_->setChecked(c.logPressed);
    togLog_->setText(c.logCaption);
}

void frmDiagnostics::placeScaleLabels()
{
    for (size_t i = 0; i < hScaleAnchors_.size() && i < HScaleLab_.size(); ++i) {
        QLabel* label = HScaleLab_[i];
        QWidget* holder = label->parentWidget();
        if (hScaleCentred_) {
            // The text's middle on its tick.
            const QPoint tick = picEchoView_->mapTo(this, picEchoView_->toWidget(hScaleAnchors_[i]));
            MoveTo(label, holder->mapFrom(this, tick) - QPoint(label->width() / 2, 0));
            if (holder == this)
                label->raise();
        } else {
            PlotCanvas* canvas = i == 0 ? picture4_ : picEchoView_;
            MoveTo(label, canvas->toWidget(hScaleAnchors_[i]));
        }
    }
}

namespace {

// A widget moved to a point given in twips.
void MoveTw(QWidget* w, QPointF tw)
{
    w->move(TwipsToPx(tw.x()), TwipsToPx(tw.y()));
}

}  // namespace

void frmDiagnostics::place(QWidget* w, const QRectF& tw)
{
    place(w, tw.left(), tw.top(), tw.width(), tw.height());
}

// The layout of the mode (normal or tank), placed and drawn part by part.
void frmDiagnostics::applyLayout(const DiagControls& c)
{
    const ModeLayout l = ModeLayoutFor(c.tankMode == 1);
    if (windowState() == Qt::WindowNoState)
        setFixedSize(TwipsToPx(c.clientSizeTw.width()), TwipsToPx(c.clientSizeTw.height()));
    placePictures(c, l);
    placeRows(c, l);
    placeControls(c, l);
    drawScales(c, l);
    layOutSwitchControls(c);
    labmA_[0]->raise();
    labmA_[1]->raise();
    cboEchoDisp_->raise();
}

// The chart, the echo picture with its amplitude strip and tank volume, and their scroll bars.
void frmDiagnostics::placePictures(const DiagControls& c, const ModeLayout& l)
{
    const bool tank = c.tankMode == 1;
    place(picAnalog_, l.picAnalog);
    place(picEchoView_, l.picEchoView);
    picEchoView_->setPlotRect(EchoPlotRect(tank));
    place(picture4_, l.picture4);
    picture4_->setPlotRect(Picture4PlotRect(tank));
    picture5_->move(TwipsToPx(l.picture5Left), 0);
    picEchoView_->setVisible(c.echoViewVisible);
    picture4_->setVisible(c.echoViewVisible);
    picTankVol_->setVisible(l.picTankVol.has_value() && c.echoViewVisible);
    if (l.picTankVol) {
        const QPoint tl = picEchoView_->toWidget(l.picTankVol->topLeft());
        const QPoint br = picEchoView_->toWidget(l.picTankVol->bottomRight());
        picTankVol_->setGeometry(QRect(tl, br));
        for (QLabel* label : picTankVol_->findChildren<QLabel*>()) {
            label->adjustSize();
            label->move(picTankVol_->toWidget(label->property("plotAt").toPointF()));
        }
        picTankVol_->raise();
    }
    place(hsCurrent_, l.hsCurrent);
    hsCurrent_->setVisible(c.switchView && c.engineeringView);
    HScrollDist_->setVisible(l.hScrollDistVisible && c.echoViewVisible);
    vScrollDist_->setVisible(l.vScrollDist.has_value() && c.echoViewVisible);
    if (l.vScrollDist)
        place(vScrollDist_, *l.vScrollDist);
}

// The live rows where the logic puts them, the three parameter selectors with their value boxes.
void frmDiagnostics::placeRows(const DiagControls& c, const ModeLayout& l)
{
    for (int i = 0; i < kLiveRows; ++i) {
        const DiagControls::RowPlace& p = c.rowPlaces[size_t(i)];
        place(rowLabel(i), p.label.x(), p.label.y(), std::max(p.box.x() - p.label.x(), 300.0), p.height);
        place(valueBox(i), p.box.x(), p.box.y(), p.boxWidth, p.height);
    }
    for (int k = 0; k < 3; ++k) {
        place(cboDiag_[size_t(k)], l.selector[size_t(k)]);
        place(valueBox(kFirstValueBox + k), l.selectorBox[size_t(k)]);
    }
}

// The echo controls, toggles, status lamp and the readouts on the chart.
void frmDiagnostics::placeControls(const DiagControls& c, const ModeLayout& l)
{
    MoveTw(Label1_, l.label1);
    MoveTw(chkMapData_, l.chkMapData);
    MoveTw(Label2_, l.label2);
    MoveTw(chkNoOfEchos_, l.chkNoOfEchos);
    MoveTw(scaleLabel_, l.distScaleLabel);
    MoveTw(cboDistScale_, l.cboDistScale);
    MoveTw(cmdData_, l.cmdData);
    MoveTw(togMode_, l.togMode);
    MoveTw(togLog_, c.togLogAt);
    if (l.flowToggles) {
        MoveTw(togStrevix_, l.togStrevix);
        MoveTw(togTotLog_, l.togTotLog);
    }
    // The status lamp: at the top, left of the rows, on a switch.
    MoveTw(shapeStatus_, c.switchView ? QPointF(9050, 30) : l.shapeStatus);
    if (!c.switchView && c.tankMode == 1)
        MoveTw(togLog_, QPointF(6000, l.togMode.y()));
    cmdClarifer_->setVisible(l.cmdClarifer.has_value() && !c.switchView);
    if (l.cmdClarifer)
        MoveTw(cmdClarifer_, *l.cmdClarifer);
    // The echo display list lies in the echo picture (normal) or under it (tank), in picture units.
    // Kept wholly inside its picture.
    const QPoint echoDispAt = picEchoView_->toWidget(l.cboEchoDisp);
    cboEchoDisp_->move(std::min(echoDispAt.x(), picEchoView_->width() - cboEchoDisp_->width()), echoDispAt.y());
    for (QWidget* w : {static_cast<QWidget*>(cmdData_), static_cast<QWidget*>(Label2_),
                       static_cast<QWidget*>(chkNoOfEchos_), static_cast<QWidget*>(scaleLabel_),
                       static_cast<QWidget*>(cboDistScale_), static_cast<QWidget*>(togMode_),
                       static_cast<QWidget*>(cboEchoDisp_)})
        w->setVisible(c.echoControlsVisible);
    for (int i = 0; i < 2; ++i) {
        QFont f = labmA_[size_t(i)]->font();
        f.setPointSizeF(l.labmAFontSize);
        f.setBold(l.labmABold);
        labmA_[size_t(i)]->setFont(f);
        labmA_[size_t(i)]->move(picAnalog_->toWidget({l.labmALeft[size_t(i)], 40}));
    }
}

// The scales: the echo picture's axis, the distance scale beside it with its labels, and the
// mA (or percent) scale beside the chart.
void frmDiagnostics::drawScales(const DiagControls& c, const ModeLayout& l)
{
    PlotScene& echoAxis = picEchoView_->fixedScene();
    echoAxis.clear();
    echoAxis.line(l.echoAxis.p1(), l.echoAxis.p2(), kScaleColour);
    for (const QLineF& tick : l.echoTicks)
        echoAxis.line(tick.p1(), tick.p2(), kScaleColour);
    // The label under the origin straddles the amplitude strip and the picture when centred, so
    // it then sits on the window over both.
    QWidget* zeroHolder = l.hScaleCentred ? static_cast<QWidget*>(this) : picture4_;
    if (HScaleLab_[0]->parentWidget() != zeroHolder)
        HScaleLab_[0]->setParent(zeroHolder);
    hScaleAnchors_ = l.hScaleLab;
    hScaleCentred_ = l.hScaleCentred;
    for (int i = 0; i <= 10; ++i)
        HScaleLab_[size_t(i)]->setVisible(i < int(l.hScaleLab.size()));
    placeScaleLabels();
    PlotScene& side = picture4_->fixedScene();
    side.clear();
    side.line(l.distanceAxis.p1(), l.distanceAxis.p2(), kScaleColour);
    for (const QLineF& tick : l.sideTicks)
        side.line(tick.p1(), tick.p2(), kScaleColour);
    for (QLabel* label : VScaleLab_)
        label->hide();
    for (const auto& [n, pos] : l.vScaleLab) {
        VScaleLab_[size_t(n)]->move(picture4_->toWidget(pos));
        VScaleLab_[size_t(n)]->show();
    }

    // The mA (or percent) scale: the middle ticks only while the middle labels show.
    PlotScene& mA = picture5_->fixedScene();
    mA.clear();
    for (int i = 0; i < 5; ++i) {
        if (!c.analogMidScale && i >= 1 && i <= 3)
            continue;
        const double y = kChart4mA - 450.0 * i;
        mA.line({560, y}, {645, y}, kScaleColour);
    }
    mA.line({640, kChartTop}, {640, kChart4mA}, kScaleColour);
}

// Switch units' own controls: shown on a switch only, the percent boxes and parameter rows placed.
void frmDiagnostics::layOutSwitchControls(const DiagControls& c)
{
    picAnalogBar_->setVisible(c.switchView);
    for (QLabel* label : labPercent_)
        label->setVisible(c.switchView);
    cboPercent1_->setVisible(c.switchView);
    cboPercent2_->setVisible(c.switchView);
    placePercentBoxes(c);
    for (int k = 0; k < 3; ++k) {
        const DiagControls::RowPlace& p = c.switchRowPlaces[size_t(k)];
        labParameter2_[size_t(k)]->setVisible(c.switchView);
        cboParameter2_[size_t(k)]->setVisible(c.switchView);
        place(labParameter2_[size_t(k)], p.label.x(), p.label.y(), std::max(p.box.x() - p.label.x(), 300.0), kRowHeight);
        place(cboParameter2_[size_t(k)], p.box.x(), p.box.y(), p.boxWidth, kRowHeight);
    }
    labmA_[2]->setVisible(c.switchView);
    labmA_[3]->setVisible(c.switchView);
}

void frmDiagnostics::placePercentBoxes(const DiagControls& c)
{
    // Each box at least as wide as its widest entry needs: the entry's text, the line edit's
    // margins and the box's frame and drop button as the style draws them.
    QStringList entries = c.percentEntries1 + c.percentEntries2;
    entries << c.percent1Text << c.percent2Text;
    int text = 0;
    for (const QString& entry : entries)
        text = std::max(text, cboPercent1_->fontMetrics().horizontalAdvance(entry));
    QStyleOptionComboBox option;
    option.initFrom(cboPercent1_);
    option.editable = true;
    option.frame = true;
    option.rect = QRect(0, 0, TwipsToPx(c.percentBoxWidth), TwipsToPx(kRowHeight));
    const QRect field = cboPercent1_->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, cboPercent1_);
    const int boxWidth = std::max(TwipsToPx(c.percentBoxWidth), text + 6 + option.rect.width() - field.width());
    const QPoint at(TwipsToPx(c.percentBoxesAt.x()), TwipsToPx(c.percentBoxesAt.y()));
    const int gap = TwipsToPx(20);
    cboPercent1_->setGeometry(at.x(), at.y(), boxWidth, TwipsToPx(kRowHeight));
    cboPercent2_->setGeometry(at.x() + boxWidth + gap, at.y(), boxWidth, TwipsToPx(kRowHeight));
}

void frmDiagnostics::applySwitchControls(const DiagControls& c)
{
    for (int i = 0; i < 5; ++i) {
        QLabel* label = VScaleAnalogLab_[size_t(i)];
        const uint32_t colour = i == 1 ? c.analogLabel1Colour : kWhite;
        SetStyleSheet(label, analogSheets_[size_t(i)].of(colour, 0, [](uint32_t labelColour, int) {
            return QStringLiteral("color: %1;").arg(Css(labelColour));
        }));
        ShowFitted(label, c.analogScaleLabels[size_t(i)]);
        MoveTo(label, picture5_->toWidget({30, c.analogScaleTops[size_t(i)]}));
        label->setVisible(c.analogMidScale || (i != 2 && i != 3));
    }
    for (int r = 1; r <= 6; ++r) {
        const uint32_t colour = c.engineeringColours[size_t(r - 1)];
        rows_[size_t(r)]->setForeColour(colour ? std::optional<uint32_t>(colour) : std::nullopt);
    }
    if (!c.switchView)
        return;
    {
        const QSignalBlocker a(cboParameter2_[0]);
        setItems(cboParameter2_[0], c.valueKinds);
        cboParameter2_[0]->setCurrentIndex(c.valueKindIndex);
    }
    const uint32_t pointColours[] = {kSwOnColour, kSwOffColour};
    for (int k = 1; k <= 2; ++k) {
        QComboBox* box = cboParameter2_[size_t(k)];
        box->setEditText(c.switchPointTexts[size_t(k - 1)]);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, ColourFromVb(c.switchPointBack));
        palette.setColor(QPalette::Text, ColourFromVb(pointColours[k - 1]));
        box->setPalette(palette);
        box->lineEdit()->setPalette(palette);
    }
    {
        const QSignalBlocker a(cboPercent1_);
        const QSignalBlocker b(cboPercent2_);
        setItems(cboPercent1_, c.percentEntries1);
        setItems(cboPercent2_, c.percentEntries2);
        if (cboPercent1_->currentText() != c.percent1Text)
            cboPercent1_->setEditText(c.percent1Text);
        if (cboPercent2_->currentText() != c.percent2Text)
            cboPercent2_->setEditText(c.percent2Text);
    }
    for (int k = 0; k < 2; ++k) {
        QLabel* label = labmA_[size_t(k + 2)];
        ShowFitted(label, c.switchLineLabels[size_t(k)]);
        // At the chart's right edge, inside the picture.
        MoveTo(label, picAnalog_->toWidget({9500, c.switchLineTops[size_t(k)]}));
    }
}

void frmDiagnostics::percentEdited()
{
    if (applying_)
        return;
    logic_->setPercentTexts(cboPercent1_->currentText(), cboPercent2_->currentText());
}

void frmDiagnostics::setItems(QComboBox* box, const QStringList& items)
{
    // The list set last stands while the box still has as many items (an editable box that
    // takes a typed entry has one more); otherwise the box's own items are compared.
    const auto set = itemsSet_.constFind(box);
    if (set != itemsSet_.constEnd() && box->count() == set->size() && *set == items)
        return;
    SetListItems(box, items);
    itemsSet_.insert(box, items);
}

void frmDiagnostics::applyGrids(const DiagControls& c)
{
    const QBrush fixed = palette().button();
    const auto fill = [&fixed](QTableWidget* table, const DataGrid& grid) {
        table->setColumnCount(grid.Cols());
        table->setRowCount(grid.Rows());
        for (int col = 0; col < grid.Cols(); ++col) {
            const int width = grid.colWidth(col);
            table->setColumnWidth(col, TwipsToPx(width >= 0 ? width : 600));
        }
        for (int r = 0; r < grid.Rows(); ++r) {
            const std::optional<uint32_t> colour = grid.rowColour(r);
            for (int col = 0; col < grid.Cols(); ++col) {
                QTableWidgetItem* item = table->item(r, col);
                if (!item) {
                    item = new QTableWidgetItem;
                    table->setItem(r, col, item);
                }
                item->setText(grid.text(r, col));
                if (r == 0 || col == 0)
                    item->setBackground(fixed);
                else
                    item->setBackground(colour ? QBrush(ColourFromVb(*colour)) : QBrush());
            }
        }
    };
    // A grid is filled while its frame shows: the logic's grids change at every tick, and a hidden
    // one is filled when "Show Data" shows it (which changes the grids' version too).
    if (c.frames.echo.visible)
        fill(gridEcho_, c.echoGrid);
    if (c.frames.map.visible)
        fill(gridMap_, c.mapGrid);
    const auto frame = [this](QWidget* holder, QTableWidget* table, const GridFrame& f) {
        if (f.visible) {
            place(holder, f.frameTw.left(), f.frameTw.top(), f.frameTw.width(), f.frameTw.height());
            table->setGeometry(TwipsToPx(f.gridTw.left()), TwipsToPx(f.gridTw.top()), TwipsToPx(f.gridTw.width()),
                               TwipsToPx(f.gridTw.height()));
            holder->raise();
        }
        holder->setVisible(f.visible);
    };
    frame(frameEcho_, gridEcho_, c.frames.echo);
    frame(frameMap_, gridMap_, c.frames.map);
    cmdData_->setText(c.frames.caption);
}

}  // namespace vz::diag
