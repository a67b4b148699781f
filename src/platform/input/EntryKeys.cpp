#include "platform/input/EntryKeys.h"

#include "platform/windows/StatusSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace vz {

namespace {

// The user's latest input, seen before any window's filter: whether it types (a typed character,
// an input method's text, undo and redo of typed text) or may paste or drop (every other key,
// a click of the middle button or of a context menu's entry, a drop).
class LatestInput final : public QObject {
public:
    static bool typing()
    {
        static QPointer<LatestInput> watch;
        if (!watch && QCoreApplication::instance()) {
            watch = new LatestInput(QCoreApplication::instance());
            // One of the application-wide rules (docs/application-wide-rules.md).
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return !watch || watch->typing_;
    }

protected:
    using QObject::QObject;

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            typing_ = TypesCharacter(key) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
            break;
        }
        case QEvent::InputMethod:
            typing_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            typing_ = false;
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool typing_ = true;
};

// Pasted text shown in a message: its first characters.
QString Excerpt(const QString& text)
{
    constexpr qsizetype kShown = 30;
    return text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text;
}

}  // namespace

QWidget* KeyReceiver(QLineEdit* edit)
{
    if (auto* box = qobject_cast<QComboBox*>(edit->parentWidget()); box && box->lineEdit() == edit)
        return box;
    return edit;
}

bool TypesCharacter(const QKeyEvent* key)
{
    const QString text = key->text();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return !text.isEmpty() && text.at(0).category() != QChar::Other_Control && text.at(0) != QChar(0x7f)
           && mods != Qt::ControlModifier && mods != (Qt::ControlModifier | Qt::ShiftModifier);
}

bool IsEnterKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

KeyEdit KeyEditOf(const QKeyEvent* key, const QWidget* box)
{
    KeyEdit edit;
    edit.changesText = TypesCharacter(key) || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut)
                       || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
                       || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        edit.choosesEntry = true;
        edit.opensList = (key->modifiers() & Qt::AltModifier) != 0;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        edit.choosesEntry = true;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        edit.movesCursor = true;
        break;
    case Qt::Key_F4:
        edit.opensList = true;
        break;
    case Qt::Key_Space: {
        const auto* list = qobject_cast<const QComboBox*>(box);
        edit.opensList = list && !list->isEditable();
        break;
    }
    default:
        break;
    }
    return edit;
}

EntryCharacters::EntryCharacters(QLineEdit* edit, TextRule keep)
    : QValidator(edit)
    , edit_(edit)
    , keep_(std::move(keep))
    , shown_(edit->text())
{
    LatestInput::typing();  // watches the input from now on
    // The text before a change is the one the edit last showed.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
}

namespace {
bool g_programSetsText = false;
}  // namespace

ProgramSetsText::ProgramSetsText() : was_(std::exchange(g_programSetsText, true)) {}

ProgramSetsText::~ProgramSetsText()
{
    g_programSetsText = was_;
}

bool ProgramSetsText::active()
{
    return g_programSetsText;
}

QValidator::State EntryCharacters::validate(QString& input, int& pos) const
{
    if (input == shown_)
        return Acceptable;
    const bool program = ProgramSetsText::active() || (programText_ ? programText_() : !edit_->isUndoAvailable());
    if (program)
        return Acceptable;
    if (edit_->isReadOnly()) {
        input = shown_;
        pos = int(std::min<qsizetype>(pos, input.size()));
        return Acceptable;
    }
    // What the change put in lies between the text kept in front and the text kept behind.
    const qsizetype common = std::min(input.size(), shown_.size());
    qsizetype front = 0;
    while (front < common && input.at(front) == shown_.at(front))
        ++front;
    qsizetype back = 0;
    while (back < common - front && input.at(input.size() - 1 - back) == shown_.at(shown_.size() - 1 - back))
        ++back;
    const QString entered = input.mid(front, input.size() - front - back);
    if (entered.isEmpty())
        return Acceptable;
    if (!LatestInput::typing()) {
        // A paste or a drop: one entry, taken whole or not at all.
        const QString before = input.left(front);
        const QString after = input.right(back);
        if (const std::optional<QString> whole = takeWhole(before, entered, after)) {
            input = *whole;
            pos = int(input.size() - after.size());
        } else {
            StatusSink::instance().setPanelText(1, RefusedText(input));
            input = shown_;
            pos = int(std::min<qsizetype>(front, input.size()));
        }
        return Acceptable;
    }
    const QString kept = keep_(entered);
    if (kept != entered) {
        input = input.left(front) + kept + input.right(back);
        pos = int(front + kept.size());
    }
    return Acceptable;
}

std::optional<QString> EntryCharacters::takeWhole(const QString& before, const QString& entered,
                                                  const QString& after) const
{
    // Blanks and line ends around a copied value are not part of it.
    QString text = entered.trimmed();
    if (text.isEmpty())
        return before + after;
    // Every character passes the box's rule, as it would typed (a number box's "," goes in as
    // "."); one it drops refuses the whole.
    const QString kept = keep_(text);
    if (kept.size() != text.size())
        return std::nullopt;
    const QString whole = before + kept + after;
    if (takes_ && !takes_(whole))
        return std::nullopt;
    return whole;
}

QString EntryCharacters::RefusedText(const QString& text)
{
    return QStringLiteral("\"%1\" is not an entry for this box: nothing was changed.").arg(Excerpt(text.trimmed()));
}

EntryCharacters* FilterEntry(QLineEdit* edit, EntryCharacters::TextRule keep)
{
    auto* check = new EntryCharacters(edit, std::move(keep));
    edit->setValidator(check);
    return check;
}

void OnUserChange(QLineEdit* edit, QObject* context, std::function<void()> changed)
{
    const auto* check = dynamic_cast<const EntryCharacters*>(edit->validator());
    QObject::connect(edit, &QLineEdit::textEdited, context, [check, changed = std::move(changed)](const QString& text) {
        if (!check || text != check->shownText())
            changed();
    });
}

}  // namespace vz
