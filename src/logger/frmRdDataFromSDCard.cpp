/*
 * Builds the logger's fixed-size window and ties it to two objects: ProbeLogger, which keeps the
 * settings, the view state and the drawing, and LoggerCommands, which runs the buttons. Keys,
 * edits and clicks go out to those two; when either reports a change, refresh() copies their state
 * back into the widgets. The trends, scales, bars and lamp are small widgets that paint from the
 * logger's drawing and view, so refresh() has little more to do for them than ask for a repaint.
 * Boxes, frames and most buttons are found by name, and the same names reach the logger. The
 * widgets must exist before the change callbacks are set, and the callbacks must be gone before
 * the logger is torn down.
 */
#include "logger/frmRdDataFromSDCard.h"

#include "core/EntryFilters.h"
#include "core/ShellState.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/EscapeRule.h"
#include "platform/windows/WindowPlacement.h"
#include "shell/LaterServices.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace vz::logger {

namespace {

int px(double twips) { return TwipsToPx(twips); }
// Each of the four values is converted by itself, so a right edge comes out as px(x) + px(w),
// which rounding can make differ from px(x + w).
QRect twipsRect(int x, int y, int w, int h) { return QRect(px(x), px(y), px(w), px(h)); }

// The window's outer size holds its title bar and border; the client area is the rest.
constexpr int kTitleTw = 450;
constexpr int kBorderTw = 120;

// The key code the old key handlers saw: Enter 13, Backspace 8, else the typed character.
int16_t keyCodeOf(const QKeyEvent* e)
{
    // Enter and Backspace are settled before TypesCharacter() is asked, so they get their codes
    // whatever it says of keys that print nothing. The keypad's Enter counts as the main one.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return 13;
    if (e->key() == Qt::Key_Backspace)
        return 8;
    if (!TypesCharacter(e))
        return 0; // Tab, shortcuts (Ctrl+A, Ctrl+C/X/V/Z) and editing keys act as in any field
    const QString t = e->text();
    // Just a single ASCII character yields a code: "7" gives 55. Longer texts and characters from
    // 128 up give 0, which eventFilter() takes as "leave this key to the field".
    return t.size() == 1 && t.at(0).unicode() < 128 ? int16_t(t.at(0).unicode()) : 0;
}

} // namespace

// ---- Pictures

TrendView::TrendView(const TrendPicture& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}

// Paints in two passes: the lines in the picture's own units under a scaling transform, then the
// labels in plain pixels so that their text is not stretched.
void TrendView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    // A picture without a positive scale draws no lines, which also keeps the divisions below away
    // from zero; the labels are still painted.
    if (picture_.scaleWidth > 0 && picture_.scaleHeight > 0) {
        p.save();
        // Maps picture units to pixels, with its own factor for each axis: a widget 700 pixels
        // wide over a scaleWidth of 350 doubles the x values.
        p.setTransform(QTransform::fromScale(width() / picture_.scaleWidth, height() / picture_.scaleHeight));
        for (const DrawnLine& l : picture_.lines) {
            QPen pen(ColourFromVb(l.colour));
            // A cosmetic pen keeps its 1.5 pixels under the transform. Without it the unequal x
            // and y factors would widen the lines by different amounts in each direction.
            pen.setCosmetic(true);
            pen.setWidthF(1.5);
            p.setPen(pen);
            p.drawLine(l.line);
        }
        // Drops the scaling before any text is drawn; the label positions below are worked out in
        // pixels by hand.
        p.restore();
    }
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    const QFontMetrics m(f);
    for (const Label& l : labels) {
        if (!l.visible)
            continue;
        // The label's top is in picture units: 25 of a scaleHeight of 100 in a widget 200 pixels
        // high gives y = 50.
        const double y = picture_.scaleHeight > 0 ? l.top / picture_.scaleHeight * height() : 0;
        // Right-aligned with a small margin. For a caption 40 pixels wide in a 700-pixel widget
        // the box starts at 648 and is 48 wide, so it ends at 696, four pixels short of the edge.
        const QRect box(width() - m.horizontalAdvance(l.caption) - 12, int(y), m.horizontalAdvance(l.caption) + 8,
                        m.height());
        p.setPen(ColourFromVb(l.colour));
        p.drawText(box, Qt::AlignCenter, l.caption);
    }
}

ScaleView::ScaleView(const LoggerDrawing& drawing, bool flow, QWidget* parent)
    : QWidget(parent), drawing_(drawing), flow_(flow)
{
}

// Writes the captions from labVScale, placing each by the number its own text holds. The flow flag
// chooses between two sets of entries: 11 and 0 to 4 for one scale, 10, 5 to 8 and 12 for the
// other.
void ScaleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics m(font());
    const auto caption = [&](size_t k, double y) {
        const QString& text = drawing_.labVScale[k];
        if (text.isEmpty())
            return;
        // Centres the text on y but keeps it whole inside the widget: with text 15 pixels high, y
        // = 3 gives 3 - 7 = -4, which becomes 0. The inner max keeps the upper bound from dropping
        // below 0 in a very low widget, since std::clamp needs ordered bounds.
        const int top = std::clamp(int(y) - m.height() / 2, 0, std::max(0, height() - m.height()));
        p.drawText(QRect(0, top, width() - 4, m.height()), Qt::AlignRight | Qt::AlignVCenter, text);
    };
    if (!flow_) {
        // Pixels per picture unit. levelY() gives the height of a value in picture units, so its
        // result has to be multiplied by this before it can be used as a pixel position.
        const double unit = height() / drawing_.picUSeimens.scaleHeight;
        for (const size_t k : {size_t(11), size_t(0), size_t(1), size_t(2), size_t(3), size_t(4)})
            caption(k, drawing_.levelY(drawing_.labVScale[k].toDouble()) * unit);
    } else {
        const double unit = height() / drawing_.picTempFlow.scaleHeight;
        const double fmin = std::max(0.0, drawing_.labVScale[10].toDouble());
        // Larger values stand higher. A caption equal to fmin lands at 60 picture units; with fmin
        // 0 and a flowScale of 2, the caption 20 lands at 50 - 40 + 10 = 20.
        for (const size_t k : {size_t(10), size_t(5), size_t(6), size_t(7), size_t(8), size_t(12)})
            caption(k, (50 - (drawing_.labVScale[k].toDouble() - fmin) * drawing_.flowScale + 10) * unit);
    }
}

StatusLamp::StatusLamp(const LoggerViewState& view, QWidget* parent) : QWidget(parent), view_(view) {}

void StatusLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::gray, 1));
    // kLampButtonFace is a marker, not a colour to convert: it stands for the palette's button
    // colour, so it must be tested before ColourFromVb() is used.
    p.setBrush(view_.shapeStatus == kLampButtonFace ? palette().color(QPalette::Button)
                                                    : QColor(ColourFromVb(view_.shapeStatus)));
    // Drawn one pixel inside the widget, so that the grey outline is not cut off at its edges.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

BarView::BarView(const LoggerDrawing& drawing, QWidget* parent) : QWidget(parent), drawing_(drawing) {}

void BarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Black under its bars; until it has bars the picture is the window's background, so the
    // part of it left at the window's edge on a small screen reads as no black strip.
    if (drawing_.picCurrentUs.empty() || drawing_.currentUsScaleWidth <= 0 || drawing_.currentUsScaleHeight <= 0) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        // Leaving here also guards the divisions below against a scale of zero.
        return;
    }
    p.fillRect(rect(), Qt::black);
    p.setTransform(QTransform::fromScale(width() / drawing_.currentUsScaleWidth,
                                         height() / drawing_.currentUsScaleHeight));
    // A box may be given with a negative width or height, for example when it is built from the
    // bottom up; normalized() swaps its corners so that the fill covers the same area.
    for (const FilledBox& b : drawing_.picCurrentUs)
        p.fillRect(b.box.normalized(), ColourFromVb(b.colour));
}

// The image is read once, here. If the file cannot be read the image is null, and paintEvent()
// then draws nothing, though the widget still takes clicks.
PictureButton::PictureButton(const QString& file, QWidget* parent) : QWidget(parent), image_(file)
{
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull())
        p.drawImage(QRectF(rect()), image_);
}

// The click is reported on release and for any mouse button. As the base class is not called, the
// event stays accepted and does not travel on to the parent window.
void PictureButton::mouseReleaseEvent(QMouseEvent*)
{
    emit clicked();
}

// ---- The window

frmRdDataFromSDCard::frmRdDataFromSDCard(SettingsStore& store, const QRect& mainTw, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      logic_(std::make_unique<ProbeLogger>(store)), commands_(std::make_unique<LoggerCommands>(*logic_))
{
    setObjectName(QStringLiteral("frmRdDataFromSDCard"));
    setWindowTitle(QStringLiteral("Rillmoor"));
    // The lower frames, the commands, the flow trend and the message frame lie beyond the narrow,
    // short window until the show image, "Show Flow" and the "Compensate" frame make it larger.
    WindowPlacement::keepControlsBeyondSize(this);
    build();
    // The callbacks are set after build() because refresh() uses the widgets without testing them,
    // and before Form_Load() so that changes reported during the load already reach the window.
    logic_->changed = [this] { refresh(); };
    commands_->changed = [this] { refresh(); };
    logic_->Form_Load(mainTw, QDateTime::currentDateTime());
    // Shows the loaded state even if Form_Load() reported no change.
    refresh();
}

frmRdDataFromSDCard::~frmRdDataFromSDCard()
{
    // The callbacks go first, so that nothing done while shutting down can call refresh() on a
    // window that is being destroyed. The commands are then released before Form_Unload(), because
    // they were constructed on *logic_. After a close, Form_Unload() has already run in
    // closeEvent(), so it must bear a second call.
    logic_->changed = nullptr;
    commands_->changed = nullptr;
    commands_.reset();
    logic_->Form_Unload();
}

// Gives null for a name that addFrame() never registered.
QGroupBox* frmRdDataFromSDCard::frame(const QString& name) const
{
    return frames_.value(name);
}

// Takes its place in twips. The name becomes the key in frames_, which refreshPlace() and
// refreshControls() look up, and the event filter lets eventFilter() see double clicks on the
// frame. The window owns the frame as its Qt parent.
QGroupBox* frmRdDataFromSDCard::addFrame(const char* name, const QString& caption, int x, int y, int w, int h)
{
    auto* f = new QGroupBox(caption, this);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(twipsRect(x, y, w, h));
    f->installEventFilter(this);
    frames_.insert(f->objectName(), f);
    return f;
}

// The name ties the box to the logger: boxText(), editBox(), filterKey() and leaveBox() are all
// called with it, so it must be unique and known there. With a label, the box moves right by the
// label's width: x = 90 and a label of 1050 put the box at 1140. With an empty label no QLabel is
// made and the box stands at x itself.
QLineEdit* frmRdDataFromSDCard::addBox(QWidget* parent, const QString& name, const QString& label, int x, int y,
                                       int w, int labelWidthTw)
{
    if (!label.isEmpty()) {
        auto* l = new QLabel(label, parent);
        // The "lbl_" prefix is what the build steps use to find a label again when they move it or
        // watch it for clicks.
        l->setObjectName(QStringLiteral("lbl_") + name);
        l->setGeometry(twipsRect(x, y, labelWidthTw, 285));
        x += labelWidthTw;
    }
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(twipsRect(x, y, w, 285));
    e->installEventFilter(this);
    // Pasted or dropped text passes the box's key filter as typed keys do.
    FilterEntry(e, [this, name](const QString& entered) {
        // filterKey()'s answer is written back through the reference, so entered text is judged
        // character by character by the same rule that eventFilter() applies to typed keys.
        return FilterEnteredText(entered, [this, &name](int16_t& key) { key = logic_->filterKey(name, key); });
    });
    // textEdited fires for the user's edits but not for setText(), so the texts written by
    // refreshControls() do not come back to the logger as edits.
    connect(e, &QLineEdit::textEdited, this, [this, name](const QString& text) { logic_->editBox(name, text); });
    boxes_.insert(name, e);
    return e;
}

// A command button: made, placed, wired to its handler and kept by name; the hidden ones are part
// of the window though nothing shows them.
QPushButton* frmRdDataFromSDCard::addCommand(QWidget* parent, const char* name, const char* caption,
                                             const QRect& place, void (LoggerCommands::*handler)(), bool shown)
{
    // Unlike addFrame() and addBox(), this takes a place already converted to pixels.
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    // The explicit hide matters: a child that was never hidden by call would appear together with
    // its parent.
    b->setVisible(shown);
    // The handler is a pointer to a LoggerCommands member, applied to commands_ at the time of the
    // click, so one helper can wire all these buttons.
    connect(b, &QPushButton::clicked, this, [this, handler] { (commands_.get()->*handler)(); });
    commandButtons_.insert(b->objectName(), b);
    return b;
}

void frmRdDataFromSDCard::build()
{
    // The controls take the probe colours before the Load (which fills the same table) runs.
    setProbeColours(logic_->drawing);
    const LoggerDrawing& d = logic_->drawing;
    // The order of these steps matters. buildValueLabels() puts its labels inside the picture that
    // buildTrend() makes, and Qt's focus chain follows the order of creation, which is the path
    // Enter takes through focusNextChild().
    buildTrend(d);
    buildValueLabels();
    buildLeftFrames();
    buildMessageFrame();
    buildHydros(d);
    buildRightFrames();
    buildCommandsAndFlowTrend(d);
}

void frmRdDataFromSDCard::buildTrend(const LoggerDrawing& d)
{
    // Conductivity scale and trend.
    scale_ = new ScaleView(d, false, this);
    scale_->setObjectName(QStringLiteral("Picture5"));
    scale_->setGeometry(twipsRect(0, 0, 638, 5470));
    lablUs_ = new QLabel(QStringLiteral("uS"), scale_);
    lablUs_->setObjectName(QStringLiteral("lablUs"));
    lablUs_->setGeometry(twipsRect(60, 0, 500, 255));
    // A label has no click signal, so the window watches it and eventFilter() turns a mouse
    // release on it into lablUs_Click().
    lablUs_->installEventFilter(this);
    picUSeimens_ = new TrendView(d.picUSeimens, this);
    picUSeimens_->setObjectName(QStringLiteral("picUSeimens"));
    picUSeimens_->setGeometry(twipsRect(645, 0, 10560, 5470));
    // Room for the two alarm labels; refreshPictures() later replaces the whole list with their
    // captions and heights.
    picUSeimens_->labels.resize(2);
    shapeStatus_ = new StatusLamp(logic_->view, picUSeimens_);
    shapeStatus_->setObjectName(QStringLiteral("shapeStatus"));
    // Top right: the probes' value labels fill the top left.
    shapeStatus_->setGeometry(twipsRect(10560 - 120 - 255, 120, 255, 255));
    lblUnusable_ = new QLabel(picUSeimens_);
    lblUnusable_->setObjectName(QStringLiteral("lblUnusable"));
    // Ends 60 twips left of the lamp: the lamp starts at 10560 - 120 - 255 = 10185, so this label
    // runs from 7125 to 10125.
    lblUnusable_->setGeometry(twipsRect(10560 - 120 - 255 - 60 - 3000, 120, 3000, 255));
    lblUnusable_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblUnusable_->setToolTip(QStringLiteral("Bytes from the probes that failed the frame checks"));
    {
        // White text, because the label lies on the trend's black ground.
        QPalette up = lblUnusable_->palette();
        up.setColor(QPalette::WindowText, Qt::white);
        lblUnusable_->setPalette(up);
    }
    lblUnusable_->hide();

    lblUS2_ = new QLabel(this);
    lblUS2_->setObjectName(QStringLiteral("lblUS2"));
    // Over the bars and as wide as they are: one pixel further right would cut it at the
    // window's right edge.
    lblUS2_->setGeometry(twipsRect(11460, 0, 1100, 360));
    lblUS2_->setAlignment(Qt::AlignCenter);
    QFont us2Font = lblUS2_->font();
    us2Font.setBold(true);
    lblUS2_->setFont(us2Font);
    picCurrentUs_ = new BarView(d, this);
    picCurrentUs_->setObjectName(QStringLiteral("picCurrentUs"));
    picCurrentUs_->setGeometry(twipsRect(11460, 360, 1100, 4800));
}

void frmRdDataFromSDCard::buildValueLabels()
{
    // The probes' value labels inside the two trends, and the alarm caption.
    for (int p = 0; p < kProbeCount; ++p) {
        // Three of the four labels are made here. The fourth, lblFlow, belongs inside
        // picTempFlow_, which does not exist yet, so buildCommandsAndFlowTrend() adds it.
        ValueLabels& v = valueLabels_[size_t(p)];
        const auto make = [&](QWidget* parent, const char* stem) {
            auto* l = new QLabel(parent);
            l->setObjectName(QString::fromLatin1(stem) + QString::number(p));
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            // Hidden until refreshLabels() has a text and a position for it.
            l->hide();
            return l;
        };
        v.labUSC = make(picUSeimens_, "labUSC");
        v.labUSC2 = make(picUSeimens_, "labUSC2");
        v.labTemp = make(picUSeimens_, "labTemp");
    }
    labAlarm_ = new QLabel(picUSeimens_);
    labAlarm_->setObjectName(QStringLiteral("labAlarm"));
    labAlarm_->setGeometry(twipsRect(3800, 1500, 4000, 900));
    labAlarm_->setAlignment(Qt::AlignCenter);

    const QString pictures = shell().gsBaseDir;
    imageShow_ = new PictureButton(QDir(pictures).filePath(QStringLiteral("LoggerShow.png")), this);
    imageShow_->setObjectName(QStringLiteral("ImageShow"));
    // Just right of the trend (at the hide image's left), not over its last pixel column.
    imageShow_->setGeometry(twipsRect(11205, 5250, 285, 285));
    imageShow_->setToolTip(QStringLiteral("Click to show more parameters."));
    connect(imageShow_, &PictureButton::clicked, this, [this] { logic_->ImageShow_Click(); });
    imageHide_ = new PictureButton(QDir(pictures).filePath(QStringLiteral("LoggerHide.png")), this);
    imageHide_->setObjectName(QStringLiteral("ImageHide"));
    // Almost the same spot as the show image, 15 twips lower. The view's ImageShow and ImageHide
    // flags decide in refreshProbeRows() which of them is seen.
    imageHide_->setGeometry(twipsRect(11205, 5265, 285, 285));
    imageHide_->setToolTip(QStringLiteral("Click to hide some parameters."));
    connect(imageHide_, &PictureButton::clicked, this, [this] { logic_->ImageHide_Click(); });
}

void frmRdDataFromSDCard::buildLeftFrames()
{
    // The lower row of frames.
    QGroupBox* alarms = addFrame("frameAlarm", QStringLiteral("Alarms"), 195, kLowerFramesTw, 1620, 1800);
    QLineEdit* a1 = addBox(alarms, QStringLiteral("txtAlarm1"), QStringLiteral("Warning Alarm:"), 90, 240, 600, 1000);
    // addBox() sets a label to the left of its box; in this narrow frame both are placed again so
    // that the label stands above the box. The second alarm is treated the same way.
    a1->setGeometry(twipsRect(90, 500, 800, 285));
    a1->setStyleSheet(QStringLiteral("background: #FFFF00;"));
    alarms->findChild<QLabel*>(QStringLiteral("lbl_txtAlarm1"))->setGeometry(twipsRect(90, 240, 1400, 255));
    QLineEdit* a2 = addBox(alarms, QStringLiteral("txtAlarm2"), QStringLiteral("High Alarm:"), 90, 900, 600, 1000);
    a2->setGeometry(twipsRect(90, 1160, 800, 285));
    a2->setStyleSheet(QStringLiteral("background: #FF0000;"));
    alarms->findChild<QLabel*>(QStringLiteral("lbl_txtAlarm2"))->setGeometry(twipsRect(90, 900, 1400, 255));

    QGroupBox* plot = addFrame("framePlotSettings", QStringLiteral("Graphic Settings"), 1875, kLowerFramesTw, 3600, 1800);
    framePlotSettings_ = plot;
    auto* usLabel = new QLabel(QStringLiteral("uSeimens"), plot);
    usLabel->setGeometry(twipsRect(120, 300, 1500, 255));
    auto* usMaxLabel = new QLabel(QStringLiteral("Max:"), plot);
    usMaxLabel->setGeometry(twipsRect(120, 620, 500, 255));
    cboUSMax_ = new QComboBox(plot);
    cboUSMax_->setObjectName(QStringLiteral("cboUSMax"));
    cboUSMax_->addItems(UsMaxEntries());
    cboUSMax_->setGeometry(twipsRect(620, 580, 1000, 315));
    auto* flowLabel = new QLabel(QStringLiteral("Flow"), plot);
    flowLabel->setGeometry(twipsRect(1900, 300, 1500, 255));
    auto* flowMaxLabel = new QLabel(QStringLiteral("Max:"), plot);
    flowMaxLabel->setGeometry(twipsRect(1900, 620, 500, 255));
    cboTempFlowMax_ = new QComboBox(plot);
    cboTempFlowMax_->setObjectName(QStringLiteral("cboTempFlowMax"));
    cboTempFlowMax_->addItems(TempFlowMaxEntries());
    cboTempFlowMax_->setGeometry(twipsRect(2400, 580, 1000, 315));
    EscapeRule::choiceActsAtOnce(cboUSMax_);
    EscapeRule::choiceActsAtOnce(cboTempFlowMax_);
    // activated fires when the user picks an entry, not when setCurrentIndex() is called, so
    // refreshProbeRows() can set the choice without triggering these handlers.
    connect(cboUSMax_, &QComboBox::activated, this, [this](int i) { logic_->cboUSMax_Click(i); });
    connect(cboTempFlowMax_, &QComboBox::activated, this, [this](int i) { logic_->cboTempFlowMax_Click(i); });

    QGroupBox* sd = addFrame("frameDataFromSDCard", QStringLiteral("Data From SD Card"), 5580, kLowerFramesTw, 4320, 1800);
    addBox(sd, QStringLiteral("txtStartBlockNo"), QStringLiteral("First Block:"), 90, 260, 900, 1050);
    labStartBlockNo_ = sd->findChild<QLabel*>(QStringLiteral("lbl_txtStartBlockNo"));
    // Watched for the double click that eventFilter() passes on as labStartBlockNo_DblClick().
    labStartBlockNo_->installEventFilter(this);
    // This box and the next cannot be typed into; their texts come from the logger through
    // refreshControls().
    addBox(sd, QStringLiteral("txtNoOfBlock"), QStringLiteral("NoOfBlock:"), 90, 620, 900, 1050)->setReadOnly(true);
    addBox(sd, QStringLiteral("txtBlockNo"), QStringLiteral("Curr Block:"), 90, 980, 900, 1050)->setReadOnly(true);
    chkLogData2File_ = new QCheckBox(QStringLiteral("Log Data to File"), sd);
    chkLogData2File_->setObjectName(QStringLiteral("chkLogData2File"));
    chkLogData2File_->setGeometry(twipsRect(2200, 260, 2000, 285));
    cmdPlotData_ = addCommand(sd, "cmdPlotData", "Plot Data", twipsRect(2200, 1000, 1300, 375),
                           &LoggerCommands::cmdPlotData_Click);
    addCommand(sd, "cmdGetLastRd", "Get LastBlockNo.", twipsRect(2200, 600, 1900, 375), &LoggerCommands::cmdGetLastRd_Click,
            false);
    addCommand(sd, "cmdRdDataFromSDCard", "Get Data", twipsRect(2200, 1400, 1000, 375),
            &LoggerCommands::cmdRdDataFromSDCard_Click, false);
    addCommand(sd, "cmdShowData", "Show Data", twipsRect(3250, 1400, 1000, 375), &LoggerCommands::cmdShowData_Click,
            false);

    QGroupBox* comp = addFrame("frameCompFactor", QStringLiteral("Compensate"), 9990, kLowerFramesTw, 2520, 1800);
    addBox(comp, QStringLiteral("txtFactor"), QStringLiteral("Factor:"), 90, 260, 900, 1200)
        ->setToolTip(QStringLiteral("Factor used for calucation of uS"));
    addBox(comp, QStringLiteral("txtRefTemp"), QStringLiteral("Ref Temp:"), 90, 620, 900, 1200)
        ->setToolTip(QStringLiteral("Reference Temperature, normally it is = 25C"));
    addBox(comp, QStringLiteral("txtRWMinUS"), QStringLiteral("RW Min uS:"), 90, 980, 900, 1200)
        ->setToolTip(QStringLiteral("Min uS for Recycle Water"));
}

void frmRdDataFromSDCard::buildMessageFrame()
{
    // The message frame.
    QGroupBox* test = addFrame("frameTest", QString(), 12615, -60, 9825, 5400);
    txtMsgTitle_ = new QLineEdit(test);
    txtMsgTitle_->setObjectName(QStringLiteral("txtMsgTitle"));
    txtMsgTitle_->setReadOnly(true);
    txtMsgTitle_->setGeometry(twipsRect(120, 180, 9585, 285));
    txtMsg_ = new QPlainTextEdit(test);
    txtMsg_->setObjectName(QStringLiteral("txtMsg"));
    // Long lines stay whole and are reached with the horizontal bar, which is kept on view for
    // that reason.
    txtMsg_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtMsg_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMsg_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMsg_->setGeometry(twipsRect(120, 500, 9585, 4780));
    txtMsg_->setReadOnly(true);
    addCommand(test, "cmdListen", "Listen", twipsRect(7400, 150, 1100, 315), &LoggerCommands::cmdListen_Click, false);
    addCommand(test, "cmdStop", "Stop", twipsRect(8580, 150, 1100, 315), &LoggerCommands::cmdStop_Click, false);
}

void frmRdDataFromSDCard::buildHydros(const LoggerDrawing& d)
{
    QGroupBox* hydros = addFrame("frameHydros", QStringLiteral("Hydros"), 12555, kLowerFramesTw, 3360, 1800);
    const char* titles[] = {"ID", "TOS", "uSOS", "uS2OS", "uS", "uS2"};
    const int titleX[] = {90, 400, 1000, 1600, 2250, 2750};
    for (int i = 0; i < 6; ++i) {
        auto* t = new QLabel(QString::fromLatin1(titles[i]), hydros);
        t->setGeometry(twipsRect(titleX[i], 220, 600, 240));
    }
    for (int p = 0; p < kProbeCount; ++p) {
        // Rows are 300 twips apart, starting below the column titles: index 2 stands at 480 + 600
        // = 1080. Names count probes from 0 while the ID shown counts from 1, so that row reads
        // "3".
        const int y = 480 + p * 300;
        lblHID_[size_t(p)] = new QLabel(QString::number(p + 1), hydros);
        lblHID_[size_t(p)]->setObjectName(QStringLiteral("lblHID%1").arg(p));
        lblHID_[size_t(p)]->setGeometry(twipsRect(90, y, 300, 270));
        // No labels here, since the titles above the columns name the boxes. refreshProbeRows()
        // rebuilds these names from stem and number to show or hide a row, so the two spellings
        // must stay alike.
        addBox(hydros, QStringLiteral("txtTempOffset%1").arg(p), QString(), 400, y, 560);
        addBox(hydros, QStringLiteral("txtuSOffset%1").arg(p), QString(), 1000, y, 560);
        addBox(hydros, QStringLiteral("txtuS2Offset%1").arg(p), QString(), 1600, y, 560);
        chkHuSCShow_[size_t(p)] = new QCheckBox(hydros);
        chkHuSCShow_[size_t(p)]->setObjectName(QStringLiteral("chkHuSCShow%1").arg(p));
        chkHuSCShow_[size_t(p)]->setGeometry(twipsRect(2250, y, 300, 270));
        chkHuSC2Show_[size_t(p)] = new QCheckBox(hydros);
        chkHuSC2Show_[size_t(p)]->setObjectName(QStringLiteral("chkHuSC2Show%1").arg(p));
        chkHuSC2Show_[size_t(p)]->setGeometry(twipsRect(2750, y, 300, 270));
        // clicked, not toggled: setChecked() in refreshProbeRows() emits no clicked, so showing
        // the state does not count as a user's choice. The probe number is captured by value
        // because the loop variable is gone when the click comes.
        connect(chkHuSCShow_[size_t(p)], &QCheckBox::clicked, this, [this, p](bool on) { logic_->chkHuSCShow_Click(p, on); });
        connect(chkHuSC2Show_[size_t(p)], &QCheckBox::clicked, this,
                [this, p](bool on) { logic_->chkHuSC2Show_Click(p, on); });
        for (QWidget* w : std::initializer_list<QWidget*>{lblHID_[size_t(p)], chkHuSCShow_[size_t(p)],
                                                          chkHuSC2Show_[size_t(p)],
                                                          boxes_.value(QStringLiteral("txtTempOffset%1").arg(p)),
                                                          boxes_.value(QStringLiteral("txtuSOffset%1").arg(p)),
                                                          boxes_.value(QStringLiteral("txtuS2Offset%1").arg(p))}) {
            QPalette wp = w->palette();
            // The row takes its colour once, here, which is why build() fills the probe colours
            // before any control is made.
            const QColor c = ColourFromVb(d.probeColours[size_t(p)][3]);
            // Both roles are set because labels draw their text with WindowText and line edits
            // with Text.
            wp.setColor(QPalette::WindowText, c);
            wp.setColor(QPalette::Text, c);
            w->setPalette(wp);
        }
    }
}

void frmRdDataFromSDCard::buildRightFrames()
{
    QGroupBox* logData = addFrame("FrameLogData", QStringLiteral("Log Data"), 15975, kLowerFramesTw, 1980, 1800);
    addBox(logData, QStringLiteral("txtInterval"), QString(), 120, 260, 1700);
    addCommand(logData, "cmdConnect", "Connect", twipsRect(120, 600, 1740, 270), &LoggerCommands::cmdConnect_Click);
    addCommand(logData, "cmdLogData", "Log Data", twipsRect(120, 885, 1740, 270), &LoggerCommands::cmdLogData_Click);
    addCommand(logData, "cmdArrangeFile", "Arrange File", twipsRect(120, 1170, 1740, 270),
            &LoggerCommands::cmdArrangeFile_Click);
    addCommand(logData, "cmdClear", "Clear", twipsRect(120, 1455, 1740, 270), &LoggerCommands::cmdClear_Click);

    QGroupBox* damping = addFrame("fraDamping", QStringLiteral("Damping"), 18015, kLowerFramesTw, 2040, 1800);
    addBox(damping, QStringLiteral("txtCDamp"), QStringLiteral("C Values:"), 90, 220, 800, 1000);
    addBox(damping, QStringLiteral("txtTempDamp"), QStringLiteral("Temp:"), 90, 520, 800, 1000);
    addBox(damping, QStringLiteral("txtInputDamp"), QStringLiteral("Input Vol:"), 90, 820, 800, 1000);
    addBox(damping, QStringLiteral("txtDamping"), QStringLiteral("uSiemens:"), 90, 1120, 800, 1000);
    chkIsTestPhase_ = new QCheckBox(QStringLiteral("Test Phase"), damping);
    chkIsTestPhase_->setObjectName(QStringLiteral("chkIsTestPhase"));
    chkIsTestPhase_->setGeometry(twipsRect(90, 1420, 900, 285));
    chkMoreRes_ = new QCheckBox(QStringLiteral("More Resolution"), damping);
    chkMoreRes_->setObjectName(QStringLiteral("chkMoreRes"));
    chkMoreRes_->setGeometry(twipsRect(1000, 1420, 1000, 285));
    connect(chkIsTestPhase_, &QCheckBox::clicked, this, [this](bool on) { logic_->chkIsTestPhase_Click(on); });
    connect(chkMoreRes_, &QCheckBox::clicked, this, [this](bool on) { logic_->chkMoreRes_Click(on); });

    QGroupBox* flash = addFrame("frameFlash", QStringLiteral("Flash"), 20115, kLowerFramesTw, 2280, 1800);
    addBox(flash, QStringLiteral("txtFlashFile"), QString(), 120, 300, 2040);
    addCommand(flash, "cmdFlash", "Flash", twipsRect(120, 700, 1000, 420), &LoggerCommands::cmdFlash_Click);

    QGroupBox* start = addFrame("frameStartTime", QStringLiteral("Starts from"), 18450, 8715, 3900, 700);
    const char* timeBoxes[] = {"txtYr", "txtMon", "txtDate", "txtHr", "txtMin", "txtSecond"};
    const char* timeLabels[] = {"Year:", "Month:", "Date:", "Hour:", "Minute:", "Second:"};
    // Each label of 340 and box of 300 fill one step of 640 twips, so the pairs follow each other
    // without a gap: the third label starts at 60 + 2 * 640 = 1340 and its box at 1680. Two
    // characters are the most a box holds, the year included.
    for (int i = 0; i < 6; ++i)
        addBox(start, QString::fromLatin1(timeBoxes[i]), QString::fromLatin1(timeLabels[i]), 60 + i * 640, 300, 300,
               340)
            ->setMaxLength(2);
}

void frmRdDataFromSDCard::buildCommandsAndFlowTrend(const LoggerDrawing& d)
{
    // Commands.
    chkShowFlow_ = new QCheckBox(QStringLiteral("Show Flow"), this);
    chkShowFlow_->setObjectName(QStringLiteral("chkShowFlow"));
    // The check box sits 30 twips lower than the buttons beside it; refreshPlace() adds the same
    // 30 when it moves the row, so change both together.
    chkShowFlow_->setGeometry(twipsRect(360, kCommandRowTw + 30, 1500, 315));
    connect(chkShowFlow_, &QCheckBox::clicked, this, [this](bool on) { logic_->chkShowFlow_Click(on); });
    addCommand(this, "cmdRdFromSDCard", "Read from SD Card", twipsRect(2400, kCommandRowTw, 2200, 420),
            &LoggerCommands::cmdRdFromSDCard_Click);
    addCommand(this, "cmdListen2", "Direct Connection", twipsRect(5400, kCommandRowTw, 2200, 420),
            &LoggerCommands::cmdListen2_Click);
    // Made without addCommand(), so this button is not in commandButtons_ and has to be reached
    // through its member.
    cmdStop2_ = new QPushButton(QStringLiteral("Stop"), this);
    cmdStop2_->setObjectName(QStringLiteral("cmdStop2"));
    cmdStop2_->setGeometry(twipsRect(9855, kCommandRowTw, 1320, 420));
    connect(cmdStop2_, &QPushButton::clicked, this, [this] { commands_->cmdStop2_Click(); });

    flowScale_ = new ScaleView(d, true, this);
    flowScale_->setObjectName(QStringLiteral("Picture2"));
    flowScale_->setGeometry(twipsRect(0, 8055, 638, 1860));
    picTempFlow_ = new TrendView(d.picTempFlow, this);
    picTempFlow_->setObjectName(QStringLiteral("picTempFlow"));
    picTempFlow_->setGeometry(twipsRect(645, 8055, 10560, 1860));
    for (int p = 0; p < kProbeCount; ++p) {
        auto* l = new QLabel(picTempFlow_);
        l->setObjectName(QStringLiteral("lblFlow%1").arg(p));
        l->hide();
        valueLabels_[size_t(p)].lblFlow = l;
    }

    addCommand(this, "cmdTest", "Test", twipsRect(17190, 9060, 1000, 375), &LoggerCommands::cmdTest_Click, false);
}

void frmRdDataFromSDCard::refresh()
{
    // Setting widgets can set off events that lead back here: hiding or disabling a focused box
    // makes it lose focus, eventFilter() then calls leaveBox(), and the logger may report a
    // change. Such a nested call is dropped, not queued.
    if (refreshing_)
        return;
    refreshing_ = true;
    const ProbeLogger& l = *logic_;
    const LoggerViewState& v = l.view;
    refreshPlace(v);
    refreshControls(l, v);
    refreshLabels(l, v);
    refreshProbeRows(l, v);
    refreshPictures(l);
    refreshing_ = false;
}

// The window's place and size, and the command row and lower frames that follow its height.
void frmRdDataFromSDCard::refreshPlace(const LoggerViewState& v)
{
    const QRect g = v.geometryTw;
    // Compared with the last rectangle applied, not with the window's real place, so an ordinary
    // refresh does not pull back a window that the user has dragged.
    if (g != placedTw_) {
        // When just the size changes, the window stays where the user has put it.
        if (g.topLeft() != placedTw_.topLeft())
            move(px(g.x()), px(g.y()));
        // The rectangle describes the outer window but setFixedSize() sets the client area, so
        // border and title are taken off first: 11500 by 6000 twips becomes 11380 by 5550.
        setFixedSize(px(g.width() - kBorderTw), px(g.height() - kTitleTw));
        placedTw_ = g;
        // The command row follows the window's height: right under the trends while the lower
        // frames are closed, under them once they show.
        const int rowTw = g.height() > kShortHeightTw ? kCommandRowTw : kShortCommandRowTw;
        // Only the heights change; each control keeps its x. The check box gets its extra 30 twips
        // here as well.
        for (QWidget* c : {static_cast<QWidget*>(chkShowFlow_), static_cast<QWidget*>(commandButtons_.value(QStringLiteral("cmdRdFromSDCard"))),
                           static_cast<QWidget*>(commandButtons_.value(QStringLiteral("cmdListen2"))), static_cast<QWidget*>(cmdStop2_)})
            c->move(c->x(), px(rowTw + (c == chkShowFlow_ ? 30 : 0)));
        // The lower frames stand where the command row leaves room once the window is taller;
        // while it is short, just past its lower edge, as the section "Show" opens.
        const int framesTw = g.height() > kShortHeightTw ? kLowerFramesTw : kShortHeightTw - kTitleTw;
        // The names must match those given to addFrame(), as the result of the lookup is used
        // without a test. frameTest and frameStartTime are not in the list and keep the places
        // they were built with.
        for (const char* name : {"frameAlarm", "framePlotSettings", "frameDataFromSDCard", "frameCompFactor",
                                 "frameHydros", "FrameLogData", "fraDamping", "frameFlash"}) {
            QGroupBox* f = frames_.value(QString::fromLatin1(name));
            f->move(f->x(), px(framesTw));
        }
    }

}

// The boxes' texts, the frames shown, the check boxes and the command buttons.
void frmRdDataFromSDCard::refreshControls(const ProbeLogger& l, const LoggerViewState& v)
{
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it) {
        const QString text = l.boxText(it.key());
        // Written only when different, because setText() moves the cursor to the end and drops the
        // selection. Without the test, each refresh during typing would disturb the box being
        // edited.
        if (it.value()->text() != text)
            it.value()->setText(text);
    }
    frames_.value(QStringLiteral("frameCompFactor"))->setVisible(v.frameCompFactor);
    frames_.value(QStringLiteral("frameHydros"))->setVisible(v.frameHydros);
    frames_.value(QStringLiteral("FrameLogData"))->setVisible(v.FrameLogData);
    frames_.value(QStringLiteral("fraDamping"))->setVisible(v.fraDamping);
    frames_.value(QStringLiteral("frameFlash"))->setVisible(v.frameFlash);
    frames_.value(QStringLiteral("frameStartTime"))->setVisible(v.frameStartTime);
    chkIsTestPhase_->setVisible(v.chkIsTestPhaseVisible);
    chkMoreRes_->setVisible(v.chkMoreResVisible);
    chkIsTestPhase_->setChecked(l.chkIsTestPhase());
    chkMoreRes_->setChecked(l.chkMoreRes());
    cmdPlotData_->setVisible(v.cmdPlotData);
    chkLogData2File_->setChecked(v.chkLogData2File);
    chkLogData2File_->setEnabled(v.chkLogData2FileEnabled);
    chkShowFlow_->setChecked(v.chkShowFlow);
    GreyedFocus::setEnabled(cmdStop2_, v.cmdStop2Enabled);
    const LoggerButtons& b = v.buttons;
    // An unknown name gives null here, and the captions below are set straight through the result,
    // so these names must match the addCommand() calls.
    const auto button = [this](const char* name) { return commandButtons_.value(QString::fromLatin1(name)); };
    GreyedFocus::setEnabled(button("cmdRdFromSDCard"), b.cmdRdFromSDCard);
    GreyedFocus::setEnabled(button("cmdGetLastRd"), b.cmdGetLastRd);
    GreyedFocus::setEnabled(button("cmdListen2"), b.cmdListen2);
    GreyedFocus::setEnabled(button("cmdArrangeFile"), b.cmdArrangeFile);
    GreyedFocus::setEnabled(button("cmdRdDataFromSDCard"), b.cmdRdDataFromSDCard);
    GreyedFocus::setEnabled(button("cmdShowData"), b.cmdShowData);
    GreyedFocus::setEnabled(button("cmdListen"), b.cmdListen);
    GreyedFocus::setEnabled(button("cmdStop"), b.cmdStop);
    GreyedFocus::setEnabled(button("cmdFlash"), b.cmdFlash);
    button("cmdConnect")->setText(b.cmdConnectCaption);
    button("cmdLogData")->setText(b.cmdLogDataCaption);
    GreyedFocus::setEnabled(cmdPlotData_, b.cmdPlotData);
    // Disabling a group box also disables the controls inside it, so the two combo boxes need no
    // calls of their own; the same holds for the start time boxes.
    framePlotSettings_->setEnabled(b.framePlotSettings);
    frames_.value(QStringLiteral("frameStartTime"))->setEnabled(b.frameStartTime);
    // The lamp reads its colour from the view when it paints, so a repaint is all it needs.
    shapeStatus_->update();
}

// The status and alarm labels, and the probes' value labels on the trends.
void frmRdDataFromSDCard::refreshLabels(const ProbeLogger& l, const LoggerViewState& v)
{
    lblUnusable_->setText(QStringLiteral("Bytes not used: %1").arg(l.unusableBytes));
    lblUnusable_->setVisible(l.unusableBytes > 0);
    lblUS2_->setText(v.lblUS2);
    {
        QPalette lp = lblUS2_->palette();
        lp.setColor(QPalette::WindowText, ColourFromVb(v.lblUS2Colour));
        lp.setColor(QPalette::Window, Qt::black);
        // Black behind its value; without one it is the window's background, not a black box.
        lblUS2_->setAutoFillBackground(!v.lblUS2.isEmpty());
        // The black Window colour is set in either case but shows just while the label fills its
        // background, that is, while there is a value.
        lblUS2_->setPalette(lp);
        QPalette ap = labAlarm_->palette();
        ap.setColor(QPalette::WindowText, ColourFromVb(v.labAlarmColour));
        labAlarm_->setPalette(ap);
        QFont af = labAlarm_->font();
        // QFont accepts only point sizes above 0, so the view must supply a positive one.
        af.setPointSize(v.labAlarmFontSize);
        af.setBold(true);
        labAlarm_->setFont(af);
        labAlarm_->setText(v.labAlarm);
    }
    {
        // The probe colours are filled by the Load, after the labels were made.
        const auto place = [](QLabel* label, QWidget* picture, const TrendPicture& units, QPointF pos,
                              const QString& text, bool visible, uint32_t colour) {
            QPalette lp = label->palette();
            lp.setColor(QPalette::WindowText, ColourFromVb(colour));
            label->setPalette(lp);
            label->setText(text);
            // No layout manages these labels, so each must be fitted to its new text by hand or a
            // longer value would be cut off.
            label->adjustSize();
            // The position is in picture units: x = 175 on a scaleWidth of 350 in a picture 700
            // pixels wide gives 350. Without a positive scale the label keeps its earlier place.
            if (units.scaleWidth > 0 && units.scaleHeight > 0)
                label->move(int(pos.x() / units.scaleWidth * picture->width()),
                            int(pos.y() / units.scaleHeight * picture->height()));
            label->setVisible(visible);
        };
        for (int p = 0; p < kProbeCount; ++p) {
            const ProbeValueLabels& pl = v.probeLabels[size_t(p)];
            const ValueLabels& w = valueLabels_[size_t(p)];
            const TrendPicture& us = l.drawing.picUSeimens;
            // Entry 0 colours labUSC and labTemp, entry 2 labUSC2 and entry 1 lblFlow; entry 3
            // went to the probe's row in buildHydros(). A label with an empty text stays hidden
            // even when its flag says visible.
            const auto& colours = l.drawing.probeColours[size_t(p)];
            place(w.labUSC, picUSeimens_, us, pl.labUSCPos, pl.labUSC, pl.labUSCVisible && !pl.labUSC.isEmpty(),
                  colours[0]);
            place(w.labUSC2, picUSeimens_, us, pl.labUSC2Pos, pl.labUSC2, pl.labUSC2Visible && !pl.labUSC2.isEmpty(),
                  colours[2]);
            place(w.labTemp, picUSeimens_, us, pl.labTempPos, pl.labTemp, pl.labTempVisible && !pl.labTemp.isEmpty(),
                  colours[0]);
            place(w.lblFlow, picTempFlow_, l.drawing.picTempFlow, pl.lblFlowPos, pl.lblFlow,
                  pl.lblFlowVisible && !pl.lblFlow.isEmpty(), colours[1]);
        }
    }
}

// The show and hide pictures, each probe's row, the scales' choices and the message.
void frmRdDataFromSDCard::refreshProbeRows(const ProbeLogger& l, const LoggerViewState& v)
{
    picCurrentUs_->update();
    imageShow_->setVisible(v.ImageShow);
    imageHide_->setVisible(v.ImageHide);
    for (int p = 0; p < kProbeCount; ++p) {
        // One flag governs the whole row: the ID, both check boxes and the three offset boxes.
        const bool shown = v.probeRowVisible[size_t(p)];
        lblHID_[size_t(p)]->setVisible(shown);
        chkHuSCShow_[size_t(p)]->setVisible(shown);
        chkHuSC2Show_[size_t(p)]->setVisible(shown);
        chkHuSCShow_[size_t(p)]->setChecked(v.chkHuSCShow[size_t(p)]);
        chkHuSC2Show_[size_t(p)]->setChecked(v.chkHuSC2Show[size_t(p)]);
        for (const char* stem : {"txtTempOffset", "txtuSOffset", "txtuS2Offset"})
            boxes_.value(QString::fromLatin1(stem) + QString::number(p))->setVisible(shown);
    }
    if (cboUSMax_->currentIndex() != l.cboUSMax())
        cboUSMax_->setCurrentIndex(l.cboUSMax());
    if (cboTempFlowMax_->currentIndex() != l.cboTempFlowMax())
        cboTempFlowMax_->setCurrentIndex(l.cboTempFlowMax());
    // setPlainText() resets the cursor and the scroll position, so the text is replaced only when
    // it has changed; otherwise any refresh would throw the reader back to the start.
    if (txtMsg_->toPlainText() != l.settings.txtMsg)
        txtMsg_->setPlainText(l.settings.txtMsg);
    txtMsgTitle_->setText(v.txtMsgTitle);

}

// The trend pictures and their scales, drawn again.
void frmRdDataFromSDCard::refreshPictures(const ProbeLogger& l)
{
    const LoggerDrawing& d = l.drawing;
    // The lines are read from the drawing at paint time, but these labels are copied in, so they
    // must be set anew on each refresh. Their tops stay in picture units, which TrendView turns
    // into pixels.
    picUSeimens_->labels = {{d.labAlarm1.caption, d.labAlarm1.top, kYellow, true},
                            {d.labAlarm2.caption, d.labAlarm2.top, kRed, true}};
    // update() merely schedules a paint, so several refreshes in quick succession can end in one
    // repaint.
    picUSeimens_->update();
    picTempFlow_->update();
    scale_->update();
    flowScale_->update();
}

// Gathers the events of the watched boxes, frames and labels and hands them on by object name or
// pointer. Returning true swallows an event, which happens for key presses alone; the others are
// reported to the logger or the commands and then reach their widget as usual.
bool frmRdDataFromSDCard::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    const QString name = w->objectName();
    switch (event->type()) {
    case QEvent::KeyPress:
        if (boxes_.contains(name)) {
            auto* key = static_cast<QKeyEvent*>(event);
            const int16_t code = keyCodeOf(key);
            if (code == 0)
                return false; // keys without a character (arrows, Delete) edit as usual
            // The answer serves as yes or no: 0 swallows the key, and anything else lets the
            // original key through to the field unchanged.
            const int16_t passed = logic_->filterKey(name, code);
            // Enter moves the focus only when the logger has consumed it, that is, turned 13 into
            // 0. If 13 is passed, the field receives the key like any other.
            if (code == 13 && passed == 0) {
                focusNextChild(); // Enter moves to the next control
                return true;
            }
            return passed == 0;
        }
        break;
    // Tells the logger that editing of this box has ended. The field still gets the event, which
    // it needs to stop showing its cursor.
    case QEvent::FocusOut:
        if (boxes_.contains(name))
            logic_->leaveBox(name);
        break;
    case QEvent::MouseButtonRelease:
        if (w == lablUs_)
            logic_->lablUs_Click();
        break;
    case QEvent::MouseButtonDblClick:
        if (name == QLatin1String("txtFlashFile"))
            commands_->txtFlashFile_DblClick();
        else if (w == labStartBlockNo_)
            logic_->labStartBlockNo_DblClick();
        else if (name == QLatin1String("frameCompFactor"))
            logic_->frameCompFactor_DblClick();
        else if (name == QLatin1String("frameTest"))
            logic_->frameTest_DblClick();
        else if (name == QLatin1String("fraDamping"))
            logic_->fraDamping_DblClick();
        else if (name == QLatin1String("frameDataFromSDCard"))
            logic_->frameDataFromSDCard_DblClick();
        break;
    default: break;
    }
    return false;
}

void frmRdDataFromSDCard::changeEvent(QEvent* event)
{
    // This event comes both when the window gains and when it loses activation; the
    // isActiveWindow() test keeps just the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        logic_->Form_Activate();
    QWidget::changeEvent(event);
}

void frmRdDataFromSDCard::closeEvent(QCloseEvent* event)
{
    // Running commands are stopped before the logger is unloaded, as they work on it. The
    // callbacks are still set at this point, so changes reported here can refresh the widgets,
    // which still exist.
    commands_->stopAll();
    logic_->Form_Unload();
    event->accept();
}

} // namespace vz::logger
