/*
 * Builds the Options dialog's controls and keeps them in step with the form held by its logic.
 * Data runs in a circle: a user action puts its value into the form and may call a handler of the
 * logic, the logic reports through changed, and sync copies the form back to the controls.
 * bindings_ ties a field to its help, key rule and check, and eventFilter drives these from focus
 * and key events. A check runs queued, once the focus has moved, and done() runs one still waiting
 * before it saves. unloaded_ marks the end, so that the form is saved or dropped once.
 */
#include "options/frmProperties.h"

#include "core/EntryFilters.h"
#include "core/NumberReader.h"
#include "platform/windows/Colours.h"
#include "platform/windows/ListItems.h"
#include "platform/input/EntryKeys.h"
#include "platform/input/GreyedFocus.h"
#include "platform/input/EscapeRule.h"
#include "screens/common/QtKeySender.h"
#include "shell/Twips.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>

namespace vz {

namespace {

constexpr uint32_t kMessageColour = 0x00C000C0; // magenta text of the message box

// The drop-down of a record list: a table whose columns the list's design shows or hides. The
// combo box sizes its popup and finds its entries by the cells of its model column, which the
// device-ID list hides (its drop-down shows the description alone): a hidden cell stands here
// for the first shown cell of its row, so the popup is as high as its rows, scrolls to the
// current one, and an entry is found where its row shows.
class RecordListView : public QTableView {
public:
    using QTableView::QTableView;

    // Answers with the rectangle of the cell that stands for index. In the device-ID list, whose
    // widths are 0, 0 and 2400, columns 0 and 1 both give the place of column 2 in the same row.
    QRect visualRect(const QModelIndex& index) const override
    {
        const int column = shownColumn(index);
        if (column == index.column())
            return QTableView::visualRect(index);
        return column < 0 ? QRect() : QTableView::visualRect(index.sibling(index.row(), column));
    }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        // The combo box asks for its model column; without the change to a shown one the view
        // would be asked to bring a hidden cell into sight. With no shown column nothing scrolls.
        const int column = shownColumn(index);
        if (column >= 0)
            QTableView::scrollTo(index.sibling(index.row(), column), hint);
    }

private:
    // The index's own column when it is shown, else the first shown column (-1 when none).
    int shownColumn(const QModelIndex& index) const
    {
        // An invalid index has column -1, which goes back as it is: visualRect hands it to the
        // base class and scrollTo does nothing.
        if (!index.isValid() || !isColumnHidden(index.column()))
            return index.column();
        for (int c = 0; c < model()->columnCount(index.parent()); ++c) {
            if (!isColumnHidden(c))
                return c;
        }
        return -1;
    }
};

// Turns a place in twips, the unit of the layout below, into pixels. At 96 dots an inch 15 twips
// are one pixel, so tw(840, 240, 3600, 345) is 56, 16, 240, 23. The four numbers are converted
// singly, so a right edge can differ by a pixel from the converted sum.
QRect tw(int left, int top, int width, int height)
{
    return QRect(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

void setTextIfOther(QLineEdit* edit, const QString& text)
{
    // setText moves the cursor to the end and clears the selection and the undo history. sync can
    // run while the user types, so equal text must stay untouched.
    if (edit->text() != text)
        edit->setText(text);
}


void showList(QComboBox* box, const FormList& list)
{
    SetListItems(box, list.items);
    box->setCurrentIndex(list.index);
    GreyedFocus::setVisible(box, list.visible);
    GreyedFocus::setEnabled(box, list.enabled);
}

// A list keeps its designed width unless an entry needs more room ("Dial from Server" in the
// link server's port list): then it grows to that, up to `right`.
// The access level list's designed place in its frame.
QRect accessListPlace()
{
    // One source for the place: buildLowerFrames sets it at first and sync measures each later
    // growth from it, so that a list widened once can shrink back.
    return tw(1230, 960, 1305, 330);
}

// The width `box` needs to show its widest entry whole.
int listWidthNeeded(const QComboBox* box)
{
    int text = 0;
    for (int k = 0; k < box->count(); ++k)
        text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(k)));
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.frame = box->hasFrame();
    opt.subControls = QStyle::SC_All;
    const int bySize = box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, box->height()), box).width();
    // The style draws the entry in its edit field: the box less its frame and arrow, which some
    // styles make wider than the size they ask for allows.
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    // The second figure adds to the text whatever the box now spends outside its edit field. With
    // a box of 107 pixels, a field of 85 and an entry of 100, that is 122; the larger of both
    // figures wins.
    return std::max(bySize, text + box->width() - field.width());
}

void fitListWidth(QComboBox* box, int designed, int right)
{
    // The inner max keeps the upper limit from falling below the designed width, which std::clamp
    // does not allow. With a designed width of 107 and 150 pixels up to right, a need of 90 gives
    // 107, one of 130 gives 130 and one of 200 gives 150.
    box->resize(std::clamp(listWidthNeeded(box), designed, std::max(designed, right - box->x())), box->height());
}

// A list at the right of its frame, after its caption, keeps its designed place unless an entry
// needs more room ("Engineering" in the access level list): then it grows to the frame's inner
// right edge, and on to the left up to its caption.
void fitListInFrame(QComboBox* box, const QRect& designed, const QLabel* caption)
{
    const QWidget* frame = box->parentWidget();
    const int gap = 2;
    const int right = std::max(designed.right() + 1, frame->contentsRect().right() + 1 - gap);
    const int left = std::min(designed.left(), caption->geometry().right() + 1 + gap);
    // right does not lie before the designed right edge, nor left after the designed left one, so
    // the limits of the clamp are in order.
    const int width = std::clamp(listWidthNeeded(box), designed.width(), right - left);
    // The list grows to the right first and moves left only for what does not fit there. Designed
    // at 80 with width 87, between a left of 73 and a right of 185: a need of 100 stays at 80, as
    // 185 - 100 = 85 lies beyond it; a need of 110 moves to 75.
    const int x = width <= designed.width() ? designed.left() : std::max(left, std::min(designed.left(), right - width));
    box->setGeometry(x, designed.top(), width, designed.height());
}

void showText(QLineEdit* edit, const FormText& text)
{
    setTextIfOther(edit, text.text);
    GreyedFocus::setVisible(edit, text.visible);
    GreyedFocus::setEnabled(edit, text.enabled);
}

void showLabel(QLabel* label, const FormLabel& l)
{
    label->setText(l.caption);
    // The label must have its new width before it is moved: with a rightPx of 252 and a new width
    // of 60 it goes to 192. A label without the property keeps its left edge.
    label->adjustSize();
    // A label beside a box keeps its right edge where the design puts it.
    const QVariant right = label->property("rightPx");
    if (right.isValid())
        label->move(right.toInt() - label->width(), label->y());
    label->setVisible(l.visible);
}

void setTextColour(QWidget* w, uint32_t colour)
{
    // Labels paint with WindowText and text boxes with Text, so both roles get the colour and the
    // helper serves either kind of widget.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, ColourFromVb(colour, p));
    p.setColor(QPalette::Text, ColourFromVb(colour, p));
    w->setPalette(p);
}

// The ASCII code of a typed key, as the key filters take it; 0 for keys they never see
// (navigation, function keys).
int16_t asciiOf(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return 13;
    if (key->key() == Qt::Key_Backspace)
        return 8;
    // Ctrl combinations yield control characters, which are not printable: Ctrl+V gives 0 here and
    // goes on to the box, where the check installed by FilterEntry takes over for the number and
    // dial boxes.
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint())
        return int16_t(text.at(0).unicode());
    return 0;
}

}  // namespace

frmProperties::frmProperties(MainShell& main, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , logic_(main)
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Options"));
    // Escape closes the dialog without taking anything, whatever box was changed.
    EscapeRule::keepOwnEscape(this);
    setModal(true);
    QtKeySender::installIfNone();
    // The controls must exist before changed is set, as sync writes to them without a test;
    // changed must be set before the Load, so that what the logic reports from there is shown.
    build();
    logic_.changed = [this] { sync(); };
    // The Load, before the dialog shows; then it centres itself on the screen.
    logic_.Form_Load();
    sync();
    // The fixed size from build is needed here. On a screen of 1920 by 1080 the centre is 959,
    // 539; a dialog of 580 by 510 has its own at 289, 254 and so starts at 670, 285.
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

frmProperties::~frmProperties() = default;

template <typename W>
W* frmProperties::named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    controls_.insert(name, widget);
    return widget;
}

void frmProperties::build()
{
    // The dialog's controls were laid out for an 8-point font.
    QFont small = font();
    // Set before the child widgets exist: they inherit this font, and the labels take their size
    // from it in adjustSize.
    small.setPointSizeF(8);
    setFont(small);
    setFixedSize(TwipsToPx(8700), TwipsToPx(7650));
    buildSiteLists();
    buildCommsFrame();
    buildModemFrame();
    buildLowerFrames();

    // Help texts, key filters and checks by field.
    const auto bind = [&](QWidget* w, FieldBinding b) {
        // The binding and the event filter go on in one step: a widget with a binding but no
        // filter would get no focus or key handling.
        bindings_.insert(w, std::move(b));
        w->installEventFilter(this);
    };
    using K = PropertiesLogic::KeyField;
    using F = OptionsField;
    // A binding lists the help field, the key rule, the check on leaving and, for the three record
    // lists, the list's number; empty braces leave a part out. The lambdas refer to logic_, a
    // member, and so may be kept as long as the dialog.
    PropertiesLogic& l = logic_;
    bind(cboCommType_, {F::cboCommType, {}, {}});
    bind(cboPort_, {F::cboPort, {}, {}});
    bind(cboRemotePort_, {F::cboRemotePort, K::cboRemotePort, [&l] { l.cboRemotePort_Validate(); }});
    bind(cboCycleTime_, {F::cboCycleTime, {}, {}});
    bind(cboResponseTime_, {F::cboResponseTime, {}, {}});
    bind(cboSpeed_, {F::cboSpeed, {}, {}});
    bind(cboServer_, {F::cboServer, {}, {}});
    bind(cboUnits_, {F::cboUnits, {}, {}});
    bind(txtHostIP_, {F::txtHostIP, K::txtHostIP, [&l] { l.txtHostIP_Validate(); }});
    bind(txtModemPw_, {F::txtModemPw, K::txtModemPw, [&l] { l.txtModemPw_Validate(); }});
    bind(txtDialNumber_, {F::txtDialNumber, K::txtDialNumber, [this] { clsDialEdit.Copy(); }});
    bind(txtConTimeOut_, {F::txtConTimeOut, K::txtConTimeOut, [&l] { l.txtConTimeOut_Validate(); }});
    bind(txtConPeriod_, {{}, K::txtConPeriod, {}});
    bind(txtModelSetupTime_, {F::txtModelSetupTime, K::txtModelSetupTime, [&l] { l.txtModelSetupTime_Validate(); }});
    bind(txtModemCmd_, {F::txtModemCmd, K::txtModemCmd, [&l] { l.txtModemCmd_Validate(); }});
    bind(chkConnect_, {F::chkConnect, {}, {}});
    bind(chkIsPaused_, {F::chkIsPaused, {}, {}});
    bind(NetworkTankViewBtn_, {F::NetworkTankViewBtn, {}, {}});
    bind(txtPassword_, {F::txtPassword, K::txtPassword, [&l] { l.txtPassword_Validate(); }});
    bind(comsRangeTxtbox_, {{}, K::comsRangeTxtbox, [&l] { l.comsRangeTxtbox_Validate(); }});
    bind(chkInfoPath_, {{}, {}, [&l] { l.chkInfoPath_Validate(); }});
    for (int i = 0; i < 3; ++i) {
        const K keys = i == 0 ? K::ClientList : i == 1 ? K::SiteList : K::DeviceIdList;
        bind(dbcboSiteinfo_[size_t(i)], {{}, keys, {}, i});
    }
    // The captions gathered in fieldLabels_ take part in the double-click of eventFilter; those
    // built by sideLabel are not among them.
    for (QLabel* label : fieldLabels_)
        label->installEventFilter(this);
    clsDialEdit.setTextBox(txtDialNumber_);

    // The boxes that hold numbers or dial strings check what is typed and pasted by their key
    // rule ("," goes in as "." in a number box); a paste is taken whole when the box then holds
    // the number it takes, and refused whole otherwise.
    for (QLineEdit* box : {cboRemotePort_, comsRangeTxtbox_, txtConPeriod_, txtConTimeOut_, txtModemPw_,
                           txtModelSetupTime_, txtDialNumber_, txtHostIP_}) {
        // The key field is read without a test, so each box named in this loop must have a binding
        // with a key rule above.
        const K field = *bindings_.value(box).keys;
        // Runs typed and pasted text through the same keyPress rule as eventFilter, but here the
        // answer replaces the character, so a rule can change a character as well as refuse it.
        EntryCharacters* check = FilterEntry(box, [this, field](const QString& entered) {
            return FilterEnteredText(entered, [this, field](int16_t& key) { key = logic_.keyPress(field, key); });
        });
        // The rule is asked for at each call and not kept, so a rule that changes in the logic
        // takes effect at once. A field without a number rule accepts the text whatever it is.
        check->setEntryRule([this, field](const QString& text) {
            const std::optional<NumberRule> rule = logic_.entryNumberRule(field);
            return !rule || NumericText(text, *rule).has_value();
        });
    }
}

void frmProperties::buildSiteLists()
{
    static const char* const kCaptions[3] = {"Client:", "Site:", "ID:"};
    static const char* const kToolTips[3] = {"Add Client or Select Client From the list:",
                                             "Add Site or Select Site From the list:",
                                             "Add Device ID or Select Device ID From the list:"};
    static const char* const kButtons[3] = {"cmdClient", "cmdSite", "cmdDeviceID"};
    static const char* const kButtonTips[3] = {"Adding or Editing Client", "Adding or Editing Site",
                                               "Adding or Editing Device ID"};
    // Column widths of each list's drop-down (twips; 0 hides the column) and its width.
    static const QList<int> kWidths[3] = {{800, 4800, 0}, {2600, 2400, 0, 0, 2000, 0}, {0, 0, 2400}};
    static const int kDropWidth[3] = {7600, 7000, 6000};
    // Three rows 600 twips apart, at 240, 840 and 1440: client, site and device ID. The row number
    // i is also the list's index in the form and in the arrays of boxes, models and views.
    for (int i = 0; i < 3; ++i) {
        const int top = 240 + i * 600;
        auto* label = named(new QLabel(QString::fromLatin1(kCaptions[i]), this), QStringLiteral("labSiteInfo%1").arg(i));
        label->setGeometry(tw(120, top + 40, 660, 300));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = named(new QComboBox(this), QStringLiteral("dbcboSiteinfo%1").arg(i));
        box->setGeometry(tw(840, top, 3600, 345));
        box->setToolTip(QString::fromLatin1(kToolTips[i]));
        auto* model = new QStandardItemModel(box);
        auto* view = new RecordListView(box);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        box->setModel(model);
        box->setView(view);
        // The closed box shows column 1, the model column. In the device-ID list that column has
        // width 0 in the drop-down, the case RecordListView is made for.
        box->setModelColumn(1);
        view->setMinimumWidth(TwipsToPx(kDropWidth[i]));
        dbcboSiteinfo_[size_t(i)] = box;
        siteModels_[size_t(i)] = model;
        siteViews_[size_t(i)] = view;
        // Kept on the view for syncRecordList, which has to set widths and hidden columns again
        // after each refill, as clearing the model drops its columns.
        view->setProperty("widths", QVariant::fromValue(kWidths[i]));
        connect(box, &QComboBox::activated, this, [this, i](int row) { logic_.chooseRecord(i, row); });
        auto* button = named(new QPushButton(QStringLiteral("..."), this), QString::fromLatin1(kButtons[i]));
        button->setGeometry(tw(4500, top, 450, 345));
        button->setToolTip(QString::fromLatin1(kButtonTips[i]));
        connect(button, &QPushButton::clicked, this, [this, i] {
            if (i == 0)
                logic_.cmdClient_Click();
            else if (i == 1)
                logic_.cmdSite_Click();
            else
                logic_.cmdDeviceID_Click();
        });
        if (i == 2)
            cmdDeviceID_ = button;
    }

    const QString tankTip = QStringLiteral("Enables and disables the viewing of devices over the network..");
    auto* tankFrame = named(new QGroupBox(QStringLiteral("Network Tank View Settings"), this),
                            QStringLiteral("fraNetworkTankView"));
    tankFrame->setGeometry(tw(5160, 60, 3420, 1035));
    tankFrame->setToolTip(QStringLiteral("Indicates the current setting of the Tank View Feature, if enabled Tank View "
                                         "feature reads from netrok devices, if disabled, reads from directly "
                                         "connected devices"));
    NetworkTankViewBtn_ = named(new QPushButton(QStringLiteral("Network Tank View"), tankFrame),
                                QStringLiteral("NetworkTankViewBtn"));
    NetworkTankViewBtn_->setGeometry(tw(120, 270, 3180, 345));
    NetworkTankViewBtn_->setToolTip(tankTip);
    connect(NetworkTankViewBtn_, &QPushButton::clicked, this, [this] { logic_.NetworkTankViewBtn_Click(); });
    NetworkTankText_ = named(new QLabel(tankFrame), QStringLiteral("NetworkTankText"));
    NetworkTankText_->setGeometry(tw(120, 660, 3180, 300));
    NetworkTankText_->setAlignment(Qt::AlignCenter);

    chkIsPaused_ = named(new QCheckBox(QStringLiteral("Check if sensor is paused"), this), QStringLiteral("chkIsPaused"));
    chkIsPaused_->setGeometry(tw(5160, 1170, 3420, 300));
    // The tick goes into the form before the handler is called, so that the handler finds the new
    // state there; the text boxes with a Change handler keep the same order.
    connect(chkIsPaused_, &QCheckBox::clicked, this, [this](bool on) {
        logic_.form().chkIsPaused.checked = on;
        logic_.chkIsPaused_Click();
    });
    chkInfoPath_ = named(new QCheckBox(QStringLiteral("Using of S:\\PN DB\\VellBrevanInfo"), this),
                         QStringLiteral("chkInfoPath"));
    chkInfoPath_->setGeometry(tw(5160, 1500, 3420, 300));
    connect(chkInfoPath_, &QCheckBox::clicked, this, [this](bool on) {
        logic_.form().chkInfoPath.checked = on;
        logic_.chkInfoPath_Click();
    });
    comRangeLabel_ = named(new QLabel(QStringLiteral("Coms Range:"), this), QStringLiteral("comRangeLabel"));
    comRangeLabel_->setGeometry(tw(5160, 1860, 1100, 300));
    comsRangeTxtbox_ = named(new QLineEdit(this), QStringLiteral("comsRangeTxtbox"));
    comsRangeTxtbox_->setGeometry(tw(6300, 1830, 700, 330));
    connect(comsRangeTxtbox_, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_.form().comsRangeTxtbox.text = t;
        logic_.comsRangeTxtbox_Change();
    });
}

void frmProperties::buildCommsFrame()
{
    FraCommsSettings_ = named(new QGroupBox(QStringLiteral("Comms Settings"), this), QStringLiteral("FraCommsSettings"));
    QGroupBox* f = FraCommsSettings_;
    f->setGeometry(tw(60, 2250, 6165, 2175));
    const auto label = [&](int index, const QString& text, int left, int top) {
        auto* l = named(new QLabel(text, f), QStringLiteral("Label1_%1").arg(index));
        l->move(TwipsToPx(left), TwipsToPx(top));
        l->adjustSize();
        fieldLabels_ << l;
        return l;
    };
    const auto combo = [&](const QString& name, const QRect& r) {
        auto* c = named(new QComboBox(f), name);
        c->setGeometry(r);
        return c;
    };
    const auto edit = [&](const QString& name, const QRect& r, int maxLength) {
        auto* e = named(new QLineEdit(f), name);
        e->setGeometry(r);
        e->setMaxLength(maxLength);
        return e;
    };
    const auto sideLabel = [&](const QString& name, const QString& text, int left, int top) {
        auto* l = named(new QLabel(text, f), name);
        l->move(TwipsToPx(left), TwipsToPx(top));
        l->adjustSize();
        // Remembers the right edge of the caption as designed, for showLabel. A caption starting
        // at 208 with a width of 44 keeps 252.
        l->setProperty("rightPx", l->x() + l->width());
        return l;
    };

    label(4, QStringLiteral("Type:"), 450, 360);
    // Wide enough for "NetWork(TCP/IP)"; the labels beside it start further right.
    cboCommType_ = combo(QStringLiteral("cboCommType"), tw(915, 360, 1800, 345));
    label(0, QStringLiteral("Port:"), 495, 705);
    // At the port field's top, so that it ends above the "Freq:" list.
    cboPort_ = combo(QStringLiteral("cboPort"), tw(915, 708, 1600, 345));
    // Shares the place of the port list; the visible flags of both in the form decide which is
    // seen. 32767 is QLineEdit's own default length, so here the key rule and the entry rule limit
    // the text.
    cboRemotePort_ = edit(QStringLiteral("cboRemotePort"), tw(915, 708, 1600, 345), 32767);
    label(3, QStringLiteral("Freq:"), 480, 1050);
    cboCycleTime_ = combo(QStringLiteral("cboCycleTime"), tw(915, 1056, 1600, 345));
    label(6, QStringLiteral("TimeOut:"), 135, 1440);
    cboResponseTime_ = combo(QStringLiteral("cboResponseTime"), tw(915, 1410, 1600, 345));
    label(7, QStringLiteral("Speed:"), 315, 1755);
    cboSpeed_ = combo(QStringLiteral("cboSpeed"), tw(915, 1752, 1600, 345));

    labHost_ = sideLabel(QStringLiteral("labHost"), QStringLiteral("Host IP:"), 3120, 380);
    txtHostIP_ = edit(QStringLiteral("txtHostIP"), tw(3780, 360, 2330, 345), 20);
    txtHostIP_->setToolTip(QStringLiteral("Enter number"));
    lblModelPw_ = sideLabel(QStringLiteral("lblModelPw"), QStringLiteral("Password:"), 2850, 720);
    txtModemPw_ = edit(QStringLiteral("txtModemPw"), tw(3780, 708, 2330, 345), 5);
    txtModemPw_->setToolTip(QStringLiteral("Enter prefix for number to dial"));
    lblDialNo_ = sideLabel(QStringLiteral("lblDialNo"), QStringLiteral("DialNo:"), 3180, 1080);
    txtDialNumber_ = edit(QStringLiteral("txtDialNumber"), tw(3780, 1056, 2330, 345), 20);
    txtDialNumber_->setToolTip(QStringLiteral("Enter number for dialing"));
    lblServer_ = sideLabel(QStringLiteral("lblServer"), QStringLiteral("Socket:"), 3120, 1440);
    cboServer_ = combo(QStringLiteral("cboServer"), tw(3780, 1410, 2330, 345));
    lblConTimeOut_ = sideLabel(QStringLiteral("lblConTimeOut"), QStringLiteral("ConTime(s):"), 2730, 1800);
    txtConTimeOut_ = edit(QStringLiteral("txtConTimeOut"), tw(3780, 1752, 2330, 345), 3);
    // Placed right of the frame's normal 6165 twips: the label starts at 6270 and the box ends at
    // 7530 + 950 = 8480. Only a frame widened that far by sync shows the box.
    lblConPeriod_ = sideLabel(QStringLiteral("lblConPeriod"), QStringLiteral("ConPeriod(hr):"), 6270, 380);
    txtConPeriod_ = edit(QStringLiteral("txtConPeriod"), tw(7530, 360, 950, 345), 6);
    const QString timeTip = QStringLiteral("Velllink Server connection time out in seconds.");
    txtConPeriod_->setToolTip(timeTip);
    txtConTimeOut_->setToolTip(timeTip);

    PropertiesForm& form = logic_.form();
    connect(cboCommType_, &QComboBox::activated, this, [this](int i) {
        logic_.chooseCommType(i);
        sync(); // a pick refused while the list is locked shows the type in force again
    });
    connect(cboPort_, &QComboBox::activated, this, [this, &form](int i) {
        form.cboPort.index = i;
        logic_.cboPort_Click();
    });
    // These three lists only store the choice in the form; no handler of the logic runs for them.
    connect(cboCycleTime_, &QComboBox::activated, this, [&form](int i) { form.cboCycleTime.index = i; });
    connect(cboResponseTime_, &QComboBox::activated, this, [&form](int i) { form.cboResponseTime.index = i; });
    connect(cboSpeed_, &QComboBox::activated, this, [&form](int i) { form.cboSpeed.index = i; });
    connect(cboServer_, &QComboBox::activated, this, [this, &form](int i) {
        form.cboServer.index = i;
        logic_.cboServer_Change();
    });
    connect(cboRemotePort_, &QLineEdit::textEdited, this, [&form](const QString& t) { form.cboRemotePort.text = t; });
    connect(txtHostIP_, &QLineEdit::textEdited, this, [this, &form](const QString& t) {
        form.txtHostIP.text = t;
        logic_.txtHostIP_Change();
    });
    connect(txtModemPw_, &QLineEdit::textEdited, this, [&form](const QString& t) { form.txtModemPw.text = t; });
    connect(txtDialNumber_, &QLineEdit::textEdited, this, [&form](const QString& t) { form.txtDialNumber.text = t; });
    connect(txtConTimeOut_, &QLineEdit::textEdited, this, [&form](const QString& t) { form.txtConTimeOut.text = t; });
    connect(txtConPeriod_, &QLineEdit::textEdited, this, [this, &form](const QString& t) {
        form.txtConPeriod.text = t;
        logic_.txtConPeriod_Change();
    });
}

void frmProperties::buildModemFrame()
{
    PropertiesForm& form = logic_.form();
    fraModem_ = named(new QGroupBox(QStringLiteral("Modem"), this), QStringLiteral("fraModem"));
    // Starts at 6200 twips, a little before the end of the comms frame at 60 + 6165 = 6225; where
    // the two overlap, the order set by raise() in sync decides.
    fraModem_->setGeometry(tw(6200, 2250, 2400, 1600));
    auto* setupLabel = named(new QLabel(QStringLiteral("SetupTime(s):"), fraModem_), QStringLiteral("Label1_1"));
    setupLabel->move(TwipsToPx(120), TwipsToPx(330));
    setupLabel->adjustSize();
    const QString setupTip = QStringLiteral("Modem set up time, must be <= 15 seconds.");
    setupLabel->setToolTip(setupTip);
    fieldLabels_ << setupLabel;
    txtModelSetupTime_ = named(new QLineEdit(fraModem_), QStringLiteral("txtModelSetupTime"));
    txtModelSetupTime_->setGeometry(tw(1320, 300, 960, 345));
    txtModelSetupTime_->setMaxLength(39);
    txtModelSetupTime_->setToolTip(setupTip);
    chkConnect_ = named(new QCheckBox(QStringLiteral("Modem Initialisation"), fraModem_), QStringLiteral("chkConnect"));
    chkConnect_->setGeometry(tw(120, 720, 2160, 300));
    cmdModemIni_ = named(new QPushButton(QStringLiteral("Initialise"), fraModem_), QStringLiteral("cmdModemIni"));
    cmdModemIni_->setGeometry(tw(120, 1110, 900, 345));
    txtModemCmd_ = named(new QLineEdit(fraModem_), QStringLiteral("txtModemCmd"));
    txtModemCmd_->setGeometry(tw(1080, 1110, 1200, 345));
    txtModemCmd_->setMaxLength(39);
    connect(txtModelSetupTime_, &QLineEdit::textEdited, this, [&form](const QString& t) { form.txtModelSetupTime.text = t; });
    connect(txtModemCmd_, &QLineEdit::textEdited, this, [&form](const QString& t) { form.txtModemCmd.text = t; });
    connect(chkConnect_, &QCheckBox::clicked, this, [this, &form](bool on) {
        form.chkConnect.checked = on;
        logic_.chkConnect_Click();
    });
    connect(cmdModemIni_, &QPushButton::clicked, this, [this] { logic_.cmdModemIni_Click(); });

    // The dial-up frame is never shown.
    fraDialup_ = named(new QGroupBox(QStringLiteral("Dialup Settings"), this), QStringLiteral("fraDialup"));
    fraDialup_->setGeometry(tw(6200, 2250, 2400, 1575));
    auto* freq = new QLabel(QStringLiteral("Frequent:"), fraDialup_);
    freq->move(TwipsToPx(120), TwipsToPx(360));
    cboDialupFreq_ = named(new QComboBox(fraDialup_), QStringLiteral("cboDialupFreq"));
    cboDialupFreq_->setGeometry(tw(1100, 330, 1180, 345));
    auto* duration = new QLabel(QStringLiteral("Duration:"), fraDialup_);
    duration->move(TwipsToPx(120), TwipsToPx(810));
    cboDialupDuration_ = named(new QComboBox(fraDialup_), QStringLiteral("cboDialupDuration"));
    cboDialupDuration_->setGeometry(tw(1100, 780, 1180, 345));
    // Hiding the frame hides its two lists with it, although sync goes on filling them from the
    // form.
    fraDialup_->hide();
}

void frmProperties::buildLowerFrames()
{
    PropertiesForm& form = logic_.form();
    const auto frameLabel = [](QWidget* parent, const QString& text, int left, int top) {
        auto* l = new QLabel(text, parent);
        l->move(TwipsToPx(left), TwipsToPx(top));
        l->adjustSize();
        return l;
    };

    auto* display = named(new QGroupBox(QStringLiteral("Display Settings"), this), QStringLiteral("FraDisplaySettings"));
    display->setGeometry(tw(60, 4500, 2700, 1455));
    frameLabel(display, QStringLiteral("Units:"), 120, 390);
    cboUnits_ = named(new QComboBox(display), QStringLiteral("cboUnits"));
    cboUnits_->setGeometry(tw(1050, 360, 1500, 345));
    frameLabel(display, QStringLiteral("<Tx Version 1.36 :"), 120, 870);
    chkVer2_ = named(new QCheckBox(display), QStringLiteral("chkVer2"));
    chkVer2_->setGeometry(tw(1950, 840, 400, 300));

    auto* strevix = named(new QGroupBox(QStringLiteral("Display Settings for Strevix"), this),
                          QStringLiteral("fraDisSet4Strevix"));
    strevix->setGeometry(tw(2820, 4500, 2955, 1455));
    frameLabel(strevix, QStringLiteral("Time:"), 120, 360);
    cboTimeUnits_ = named(new QComboBox(strevix), QStringLiteral("cboTimeUnits"));
    cboTimeUnits_->setGeometry(tw(1140, 330, 1740, 330));
    frameLabel(strevix, QStringLiteral("Volume:"), 120, 720);
    cboVolUnits_ = named(new QComboBox(strevix), QStringLiteral("cboVolUnits"));
    cboVolUnits_->setGeometry(tw(1140, 690, 1740, 330));
    frameLabel(strevix, QStringLiteral("Totaliser:"), 120, 1080);
    cboTotalUnits_ = named(new QComboBox(strevix), QStringLiteral("cboTotalUnits"));
    cboTotalUnits_->setGeometry(tw(1140, 1050, 1740, 330));

    const QString accessTip = QStringLiteral("Enter Password to Get Access Level.");
    // The access level frame takes 150 twips from the Strevix frame (its lists moved left to keep
    // their margin): room for its list to show "Engineering" whole after its caption.
    auto* access = named(new QGroupBox(QStringLiteral("Access Level"), this), QStringLiteral("fraAccessPriority"));
    access->setGeometry(tw(5835, 4500, 2805, 1455));
    frameLabel(access, QStringLiteral("Password: "), 120, 330);
    txtPassword_ = named(new QLineEdit(access), QStringLiteral("txtPassword"));
    txtPassword_->setGeometry(tw(120, 560, 2400, 330));
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setToolTip(accessTip);
    // Kept because fitListInFrame needs the caption's right edge as the limit of the list's growth
    // to the left.
    labAccessPriority_ = frameLabel(access, QStringLiteral("Access Level:"), 120, 1000);
    cboAccessPriority_ = named(new QComboBox(access), QStringLiteral("cboAccessPriority"));
    // The designed place ends at 1230 + 1305 = 2535 twips in a frame of 2805, so at most 270 twips
    // are free for growth to the right.
    cboAccessPriority_->setGeometry(accessListPlace());
    cboAccessPriority_->setToolTip(accessTip);
    // Locked: the password sets the level, the list only shows it.
    cboAccessPriority_->setEnabled(false);

    txtMsg_ = named(new QPlainTextEdit(this), QStringLiteral("txtMsg"));
    txtMsg_->setGeometry(tw(60, 6060, 7020, 1470));
    txtMsg_->setReadOnly(true);
    {
        QPalette p = txtMsg_->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        p.setColor(QPalette::Text, ColourFromVb(kMessageColour, p));
        txtMsg_->setPalette(p);
    }
    cmdOK2_ = named(new QPushButton(QStringLiteral("&OK"), this), QStringLiteral("cmdOK2"));
    cmdOK2_->setGeometry(tw(7200, 6600, 1380, 450));
    cmdOK2_->setToolTip(QStringLiteral("Enables and disables the viewing of devices over the network.."));
    // Takes OK out of Qt's default-button handling, in which Enter pressed in a field can click a
    // button. In a field with a key rule Enter goes to that rule as code 13.
    cmdOK2_->setDefault(false);
    cmdOK2_->setAutoDefault(false);
    // close() reaches done() by way of QDialog's reject(), the same path as the close box. The
    // result is Rejected there and after Escape too, so it does not tell a saved close from a
    // dropped one.
    connect(cmdOK2_, &QPushButton::clicked, this, [this] { close(); });

    connect(cboUnits_, &QComboBox::activated, this, [&form](int i) { form.cboUnits.index = i; });
    connect(cboTimeUnits_, &QComboBox::activated, this, [&form](int i) { form.cboTimeUnits.index = i; });
    connect(cboVolUnits_, &QComboBox::activated, this, [&form](int i) { form.cboVolUnits.index = i; });
    connect(cboTotalUnits_, &QComboBox::activated, this, [&form](int i) { form.cboTotalUnits.index = i; });
    connect(chkVer2_, &QCheckBox::clicked, this, [this, &form](bool on) {
        form.chkVer2.checked = on;
        logic_.chkVer2_Click();
    });
    connect(txtPassword_, &QLineEdit::textEdited, this, [this, &form](const QString& t) {
        form.txtPassword.text = t;
        logic_.txtPassword_Change();
    });
}

void frmProperties::keyPressEvent(QKeyEvent* event)
{
    // The dialog has no Cancel button: Escape closes it without applying anything.
    if (event->matches(QKeySequence::Cancel)) {
        // The base class would answer Escape with reject(), which leads to done() and its save;
        // the event stops here for that reason.
        event->accept();
        closeWithoutSaving();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmProperties::closeWithoutSaving()
{
    // Never during a scan, as any close; the field left last is not checked, nothing is taken.
    if (unloaded_ || logic_.isBusy())
        return;
    // Emptied so that a check already queued by the last FocusOut finds no field. QDialog::done is
    // called directly below, past the override that would save.
    pendingValidate_ = nullptr;
    unloaded_ = true;
    logic_.closeWithoutSaving();
    QDialog::done(Rejected);
}

void frmProperties::done(int result)
{
    // Closed by OK or the close box: the Unload saves, once; never during a scan.
    if (!unloaded_) {
        // Returning without QDialog::done leaves the dialog visible, and QDialog then ignores the
        // close event; the refusal below keeps the dialog open in the same way.
        if (logic_.isBusy())
            return;
        // The field left last, or the one still holding the focus, is checked first, as
        // leaving it for the OK button would have done.
        QObject* field = pendingValidate_ ? pendingValidate_.data() : focusWidget();
        // Cleared first, so that the queued validatePending does not run the same check a second
        // time.
        pendingValidate_ = nullptr;
        // field may be null or a control without a check, such as OK itself; validate() then
        // returns at once and leaves a refusal from an earlier check in place for takeRefusal.
        validate(field);
        // A box whose entry that check refused holds the close: the refusal is said again and
        // the box has the focus, so that the user sees the entry was not taken.
        if (const std::optional<PropertiesLogic::KeyField> refused = logic_.takeRefusal()) {
            // Finds the box by its key field, the link from the logic's refusal back to a widget.
            // A hidden box is passed over, as it cannot take the focus.
            for (auto it = bindings_.cbegin(); it != bindings_.cend(); ++it) {
                auto* box = qobject_cast<QWidget*>(it.key());
                if (box && it->keys == refused && box->isVisible()) {
                    box->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
            return;
        }
        // Set before the save: should Form_Unload lead back into done(), the save is not run
        // twice.
        unloaded_ = true;
        logic_.Form_Unload();
    }
    QDialog::done(result);
}

void frmProperties::syncRecordList(int index)
{
    const FormRecordList& list = logic_.form().dbcboSiteinfo[size_t(index)];
    QComboBox* box = dbcboSiteinfo_[size_t(index)];
    QStandardItemModel* model = siteModels_[size_t(index)];
    QTableView* view = siteViews_[size_t(index)];
    const QList<int> widths = view->property("widths").value<QList<int>>();
    // Wide enough for both the rows and the designed widths. A list of 5 columns with the 3 widths
    // of the device IDs gets 5 columns, the last two with width 0 and therefore hidden.
    const int columns = std::max<int>(list.columns, widths.size());
    model->clear();
    model->setColumnCount(columns);
    for (const QVariantList& row : list.rows) {
        QList<QStandardItem*> items;
        // value() gives an invalid QVariant past the end of a row, which turns into an empty text,
        // so short rows are filled up.
        for (int c = 0; c < columns; ++c)
            items << new QStandardItem(row.value(c).toString());
        model->appendRow(items);
    }
    for (int c = 0; c < columns; ++c) {
        const int w = c < widths.size() ? widths[c] : 0;
        view->setColumnHidden(c, w == 0);
        if (w > 0)
            view->setColumnWidth(c, TwipsToPx(w));
    }
    // Last, because clearing the model took the choice with it and the index counts the new rows.
    box->setCurrentIndex(list.index);
}

void frmProperties::sync()
{
    // The changes below can move the focus, as when the focused widget is disabled or hidden, and
    // eventFilter tells the logic of focus coming in. A changed from there would start a second
    // pass inside this one.
    if (syncing_)
        return;
    syncing_ = true;
    const PropertiesForm& f = logic_.form();
    // Only the user's own actions (activated, textEdited, clicked) reach the logic, so showing
    // the state from here raises no event.
    for (int i = 0; i < 3; ++i)
        syncRecordList(i);
    GreyedFocus::setEnabled(cmdDeviceID_, f.cmdDeviceIDEnabled);
    NetworkTankText_->setText(f.NetworkTankText);
    setTextColour(NetworkTankText_, f.NetworkTankColour);
    chkIsPaused_->setChecked(f.chkIsPaused.checked);
    chkInfoPath_->setChecked(f.chkInfoPath.checked);
    GreyedFocus::setVisible(chkInfoPath_, f.chkInfoPath.visible);
    showLabel(comRangeLabel_, f.comRangeLabel);
    showText(comsRangeTxtbox_, f.comsRangeTxtbox);

    FraCommsSettings_->resize(TwipsToPx(f.frameWidthTw), FraCommsSettings_->height());
    // The link-server time limit lies beyond the frame's normal width and is seen only where the
    // layout widens the frame; hidden otherwise, so that Tab does not lead into a field out of sight.
    for (QWidget* beyond : {static_cast<QWidget*>(lblConPeriod_), static_cast<QWidget*>(txtConPeriod_)})
        beyond->setVisible(beyond->geometry().right() < FraCommsSettings_->width());
    // Puts the frame over its neighbours, since a widened one reaches into the place of the modem
    // frame; that one is raised later in the pass and so lies on top where it is shown.
    FraCommsSettings_->raise();
    FraCommsSettings_->setProperty("helpContext", f.helpContext);
    cboCommType_->setProperty("helpContext", f.helpContext);
    showList(cboCommType_, f.cboCommType);
    showList(cboPort_, f.cboPort);
    // Runs after showList, since the width follows from the entries now in the list.
    fitListWidth(cboPort_, TwipsToPx(1600), lblModelPw_->x() - TwipsToPx(60));
    showText(cboRemotePort_, f.cboRemotePort);
    showList(cboCycleTime_, f.cboCycleTime);
    showList(cboResponseTime_, f.cboResponseTime);
    showList(cboSpeed_, f.cboSpeed);
    showLabel(labHost_, f.labHost);
    showText(txtHostIP_, f.txtHostIP);
    showLabel(lblModelPw_, f.lblModelPw);
    showText(txtModemPw_, f.txtModemPw);
    txtModemPw_->setEchoMode(f.modemPwMasked ? QLineEdit::Password : QLineEdit::Normal);
    showLabel(lblDialNo_, f.lblDialNo);
    showText(txtDialNumber_, f.txtDialNumber);
    showLabel(lblServer_, f.lblServer);
    showList(cboServer_, f.cboServer);
    showLabel(lblConTimeOut_, f.lblConTimeOut);
    showText(txtConTimeOut_, f.txtConTimeOut);
    // Only the text is taken from the form; the loop over the frame's width has already settled
    // whether the box is seen.
    setTextIfOther(txtConPeriod_, f.txtConPeriod.text);

    GreyedFocus::setVisible(fraModem_, f.fraModemVisible);
    fraModem_->raise();
    showText(txtModelSetupTime_, f.txtModelSetupTime);
    chkConnect_->setChecked(f.chkConnect.checked);
    GreyedFocus::setEnabled(chkConnect_, f.chkConnect.enabled);
    cmdModemIni_->setText(f.cmdModemIniCaption);
    GreyedFocus::setVisible(cmdModemIni_, f.cmdModemIniVisible);
    GreyedFocus::setEnabled(cmdModemIni_, f.cmdModemIniEnabled);
    showText(txtModemCmd_, f.txtModemCmd);
    showList(cboDialupFreq_, f.cboDialupFreq);
    showList(cboDialupDuration_, f.cboDialupDuration);

    showList(cboUnits_, f.cboUnits);
    chkVer2_->setChecked(f.chkVer2.checked);
    showList(cboTimeUnits_, f.cboTimeUnits);
    showList(cboVolUnits_, f.cboVolUnits);
    showList(cboTotalUnits_, f.cboTotalUnits);
    setTextIfOther(txtPassword_, f.txtPassword.text);
    // Filled without showList, which would also take the enabled flag from the form: this list
    // stays locked.
    SetListItems(cboAccessPriority_, f.cboAccessPriority.items);
    cboAccessPriority_->setCurrentIndex(f.cboAccessPriority.index);
    fitListInFrame(cboAccessPriority_, accessListPlace(), labAccessPriority_);
    // toPlainText returns lines parted by a single line feed. Without this change a message with
    // carriage returns would differ on each pass and be set again, which loses the scroll position
    // and the selection.
    const QString message = QString(f.txtMsg).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (txtMsg_->toPlainText() != message)
        txtMsg_->setPlainText(message);
    GreyedFocus::setEnabled(cmdOK2_, f.cmdOK2Enabled);
    syncing_ = false;
}

void frmProperties::validatePending()
{
    // The field is taken out before its check runs, so that a check that moves the focus can leave
    // a new field waiting.
    QObject* field = pendingValidate_.data();
    pendingValidate_ = nullptr;
    if (field)
        validate(field);
}

void frmProperties::validate(QObject* watched)
{
    const auto it = bindings_.constFind(watched);
    const FieldBinding* b = it == bindings_.cend() ? nullptr : &*it;
    // Nothing happens for null, for an unbound control or for a field without a check, nor once
    // the dialog is done with the form.
    if (!b || !b->validate || unloaded_)
        return;
    logic_.forgetRefusal();
    b->validate();
    // A refusal holds the close only when the box was left for OK, or not left at all (the close
    // box): one said on leaving the box for another control has been seen there.
    const QWidget* now = QApplication::focusWidget();
    // A click on OK runs so: FocusOut queues the check, the check finds the focus on OK, the
    // refusal stays, and done() meets it through takeRefusal. Moving to another box forgets it and
    // leaves the close free.
    if (now != cmdOK2_ && now != watched)
        logic_.forgetRefusal();
}

bool frmProperties::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects: the filter also sees other widgets, which are no labels.
    if (std::any_of(fieldLabels_.cbegin(), fieldLabels_.cend(), [watched](const QLabel* l) { return l == watched; })) {
        if (event->type() == QEvent::MouseButtonDblClick)
            logic_.Label1_DblClick();
        return false;
    }
    const auto it = bindings_.constFind(watched);
    if (it == bindings_.cend())
        return QDialog::eventFilter(watched, event);
    const FieldBinding* b = &*it;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening a drop-down or coming back from another window is no new entry into the field,
        // so the logic is not told.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        // The record lists go by number, 0 to 2, the other fields by their help field; those
        // without one, such as txtConPeriod_, report nothing.
        if (b->siteList >= 0)
            logic_.siteListGotFocus(b->siteList);
        else if (b->help)
            logic_.gotFocus(*b->help);
        if (watched == txtPassword_) {
            // The password's own text is selected, from its start over its trimmed length.
            const int length = int(txtPassword_->text().trimmed().size());
            // Queued, because the box handles the focus event only after this filter returns and
            // may set its own selection then. The length is taken now, by value.
            QMetaObject::invokeMethod(this, [this, length] { txtPassword_->setSelection(0, length); },
                                      Qt::QueuedConnection);
        }
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A drop-down, a menu or another window takes the focus only for a while; the field has
        // not been left, so its check is not due.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || reason == Qt::MenuBarFocusReason)
            break;
        if (b->validate) {
            // The check waits in the queue, since validate() compares with the widget that has the
            // focus after the move, which is not settled during FocusOut.
            pendingValidate_ = watched;
            QMetaObject::invokeMethod(this, &frmProperties::validatePending, Qt::QueuedConnection);
        }
        break;
    }
    case QEvent::KeyPress: {
        if (!b->keys)
            break;
        const int16_t ascii = asciiOf(static_cast<QKeyEvent*>(event));
        if (ascii == 0)
            break;
        // True swallows the key, so the control does not see it. Only the refusal counts here; a
        // rule that changes a character, as "," into ".", takes effect through the FilterEntry
        // check.
        return logic_.keyPress(*b->keys, ascii) == 0;
    }
    case QEvent::MouseButtonPress:
        if (watched == comsRangeTxtbox_) {
            comsRangeTxtbox_->setFocus(Qt::MouseFocusReason);
            // Queued so that it comes after the box's own handling of the click, which would set
            // the cursor and clear the selection.
            QMetaObject::invokeMethod(comsRangeTxtbox_, &QLineEdit::selectAll, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vz
