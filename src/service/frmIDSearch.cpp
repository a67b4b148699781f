/*
 * Builds the modal search dialog and acts as the view of IdSearch, which decides what a search
 * does. Clicks on the three search buttons, lost focus in the range boxes and window activation
 * are passed to the logic; it reads the range and writes captions, list lines and button states
 * through the view methods. Stop works differently: it calls nothing, but stays pressed until the
 * logic looks at stopPressed and lets it go with releaseStop.
 */
#include "service/frmIDSearch.h"

#include "core/EntryFilters.h"
#include "core/NumberReader.h"
#include "core/ShellState.h"
#include "platform/windows/Colours.h"
#include "platform/input/EntryKeys.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"
#include "platform/input/GreyedFocus.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::service {

namespace {

QFont idSearchBoldArial()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

}  // namespace

// The logic gets the view before the controls exist, so its constructor must not call back. Its
// Form_Load is the last step here for the same reason.
frmIDSearch::frmIDSearch(QWidget* parent)
    : QDialog(parent)
    , logic_(*this)
{
    setWindowTitle(QStringLiteral("ID Search"));
    const QColor text = ColourFromVb(0x00404000);
    const QColor face = ColourFromVb(0x8000000F, palette());
    // One helper serves labels, boxes and list: labels draw with WindowText, while the boxes and
    // the list use Text on Base. Setting all three roles gives them the same look.
    auto styled = [&](QWidget* w) {
        w->setFont(idSearchBoldArial());
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::Base, face);
        w->setPalette(p);
    };
    auto* labStart = new QLabel(QStringLiteral("ID between"), this);
    auto* labEnd = new QLabel(QStringLiteral("and"), this);
    for (int i = 0; i < 2; ++i) {
        // The range starts as 1 to 10; index 0 is the lower end and index 1 the upper.
        auto* box = new QLineEdit(i == 0 ? QStringLiteral("1") : QStringLiteral("10"), this);
        box->setToolTip(QStringLiteral("Enter Device ID for Search which must be Digit"));
        box->setFixedWidth(TwipsToPx(735));
        box->installEventFilter(this);
        // Typed and pasted text pass the number boxes' key rule ("," goes in as ".", which the
        // search then refuses as no whole ID); a paste is taken only as a whole number.
        EntryCharacters* check = FilterEntry(box, [](const QString& entered) {
            // The key rule works on one character and may change it in place; a key set to 0
            // counts as refused, as in eventFilter.
            return FilterEnteredText(entered, [](int16_t& key) { VellKeyPress(key, true); });
        });
        check->setEntryRule([](const QString& whole) { return NumericText(whole, NumberRule::WholeTyped).has_value(); });
        txtId_[size_t(i)] = box;
    }
    labSpeed_ = new QLabel(this);
    label1_ = new QLabel(this);
    list_ = new QListWidget(this);
    list_->setMinimumSize(TwipsToPx(5400), TwipsToPx(2400));
    for (QWidget* w : {static_cast<QWidget*>(labStart), static_cast<QWidget*>(labEnd),
                       static_cast<QWidget*>(txtId_[0]), static_cast<QWidget*>(txtId_[1]),
                       static_cast<QWidget*>(labSpeed_), static_cast<QWidget*>(label1_),
                       static_cast<QWidget*>(list_)})
        styled(w);
    const char* captions[] = {"AMP ID Search", "Sensor ID Search", "Field ID Search"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[i]), this);
        // Push buttons in a QDialog are auto-default, so Enter could press one. With that turned
        // off, Enter in a range box only moves the focus on.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { logic_.cmdSearch_Click(i); });
        cmdSearch_[size_t(i)] = b;
    }
    togStop_ = new QPushButton(QStringLiteral("Stop"), this);
    // A checkable button keeps a press until it is released, so a click made between two looks at
    // stopPressed is not lost.
    togStop_->setCheckable(true);
    togStop_->setEnabled(false);
    togStop_->setAutoDefault(false);

    auto* range = new QHBoxLayout;
    range->addWidget(labStart);
    range->addWidget(txtId_[0]);
    range->addWidget(labEnd);
    range->addWidget(txtId_[1]);
    range->addStretch(1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : cmdSearch_)
        buttons->addWidget(b);
    buttons->addWidget(togStop_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(labSpeed_);
    layout->addWidget(label1_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    // Every control the view methods touch exists from here on.
    logic_.Form_Load();
}

frmIDSearch::~frmIDSearch() = default;

void frmIDSearch::showEvent(QShowEvent* event)
{
    // 50 twips below the main window's bottom edge.
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        // Only the height on screen changes; x stays as it is. With top 300 and height 9000 the
        // dialog goes to TwipsToPx(9350).
        move(x(), TwipsToPx(g.top() + g.height() + 50));
    }
    logic_.Form_Activate();
    QDialog::showEvent(event);
}

void frmIDSearch::changeEvent(QEvent* event)
{
    // Form_Activate runs on showing and again at each activation, so it has to bear being
    // repeated.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        logic_.Form_Activate();
    QDialog::changeEvent(event);
}

bool frmIDSearch::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 2; ++i) {
        if (watched != txtId_[size_t(i)])
            continue;
        if (event->type() == QEvent::FocusOut) {
            // The event is not swallowed: the box needs its own FocusOut as well, for instance to
            // stop the cursor.
            logic_.txtId_LostFocus(i);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            const QString t = key->text();
            // Keys without text, such as the arrows, and control characters below 32, such as
            // Backspace (8), skip the rule and edit the box as usual.
            if (t.size() == 1 && t.at(0).unicode() >= 32) {
                int16_t ascii = int16_t(t.at(0).unicode());
                VellKeyPress(ascii, true);
                // Only a refused key is stopped here. A replacement such as "." for "," is not put
                // into the event; that is left to the entry filter set in the constructor.
                if (ascii == 0)
                    return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString frmIDSearch::idText(int index) const
{
    return txtId_[size_t(index)]->text();
}

void frmIDSearch::setIdText(int index, const QString& text)
{
    txtId_[size_t(index)]->setText(text);
}

void frmIDSearch::setLabel1(const QString& text)
{
    label1_->setText(text);
}

void frmIDSearch::setLabSpeed(const QString& text)
{
    labSpeed_->setText(text);
}

void frmIDSearch::clearList()
{
    list_->clear();
}

void frmIDSearch::addListLine(const QString& line)
{
    list_->addItem(line);
}

int frmIDSearch::listCount() const
{
    return list_->count();
}

void frmIDSearch::setListBold(bool bold)
{
    // Starting from the list's own font keeps its family and size; only the weight changes.
    QFont f = list_->font();
    f.setBold(bold);
    list_->setFont(f);
}

void frmIDSearch::setSearchEnabled(int index, bool enabled)
{
    GreyedFocus::setEnabled(cmdSearch_[size_t(index)], enabled);
}

void frmIDSearch::setSearchVisible(int index, bool visible)
{
    cmdSearch_[size_t(index)]->setVisible(visible);
}

void frmIDSearch::setStopEnabled(bool enabled)
{
    GreyedFocus::setEnabled(togStop_, enabled);
}

bool frmIDSearch::stopPressed() const
{
    return togStop_->isChecked();
}

void frmIDSearch::releaseStop()
{
    togStop_->setChecked(false);
}

bool frmIDSearch::isShown() const
{
    // Closing hides this dialog without deleting it, as no delete-on-close is set, so the logic
    // can still ask this after a close.
    return isVisible();
}

}  // namespace vz::service
