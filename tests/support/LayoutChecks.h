#pragma once
// Checks of a shown window's layout, for window tests at any scale factor:
//  - CutTexts: every visible label, button, group-box title, header section, combo box, line
//    edit and table cell whose text does not fit the room its control gives it (font metrics
//    against the control's contents rect or the section/column width), and every such control
//    that its parents' rectangles cut; a tool button that shows only its icon shows no text;
//  - OverlappingSiblings: every pair of visible sibling widgets whose rectangles overlap,
//    less the pairs a window draws one over the other on purpose.
// Each finding is one readable line, so that a failing test says what is cut and where.

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace vz::test {

// Two widgets, by object name, that may overlap; "*" stands for any widget.
struct AllowedOverlap {
    QString first;
    QString second;
};

namespace layout_detail {

// A widget as a finding names it: its object name, else its class, and its text where it has one.
inline QString Describe(const QWidget* w)
{
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    else if (auto* c = qobject_cast<const QComboBox*>(w))
        text = c->currentText();
    else if (auto* e = qobject_cast<const QLineEdit*>(w))
        text = e->text();
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                             : w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

// The widest line of a text as the font draws it; "&" marks a mnemonic where `mnemonic`.
inline int TextWidth(const QFontMetrics& fm, QString text, bool mnemonic)
{
    if (mnemonic) {
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

inline int LineCount(const QString& text) { return int(text.count(QLatin1Char('\n'))) + 1; }

// Widgets that are parts of a compound control: checked as that control, not on their own.
inline bool IsInnerPart(const QWidget* w)
{
    if (w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    const QWidget* p = w->parentWidget();
    if (!p)
        return false;
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
        return true;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p))
        return w != area->viewport();
    return qobject_cast<const QScrollBar*>(w) != nullptr;
}

// The part of `w`'s rectangle (in its own coordinates) that its parents up to `window` leave in
// sight; a scrolled viewport ends the walk, since scrolling brings what it hides into view.
inline QRect SeenRect(const QWidget* w, const QWidget* window)
{
    QRect seen = w->rect();
    const QWidget* child = w;
    for (const QWidget* p = w->parentWidget(); p && child != window; child = p, p = p->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            area && area->viewport() == p)
            break;
        const QRect parentInW(w->mapFrom(p, QPoint(0, 0)), p->size());
        seen &= parentInW;
        if (p == window)
            break;
    }
    return seen;
}

struct Need {
    QString what;      // the text and where it lies, as the finding shows it
    int needW = 0;     // the width the text needs
    int haveW = 0;     // the width the control gives it
    int needH = 0;
    int haveH = 0;
};

inline void Report(QStringList& out, const QWidget* w, const Need& n)
{
    if (n.needW > n.haveW)
        out << QStringLiteral("%1: text \"%2\" needs %3 px wide, has %4")
                   .arg(Describe(w), n.what).arg(n.needW).arg(n.haveW);
    else if (n.needH > n.haveH)
        out << QStringLiteral("%1: text \"%2\" needs %3 px high, has %4")
                   .arg(Describe(w), n.what).arg(n.needH).arg(n.haveH);
}

inline void CheckLabel(QStringList& out, const QLabel* l)
{
    const QString text = l->text();
    if (text.trimmed().isEmpty() || (Qt::mightBeRichText(text) && l->textFormat() != Qt::PlainText))
        return;
    const QFontMetrics fm = l->fontMetrics();
    QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int indent = l->indent();
    if (indent < 0 && l->frameWidth() > 0)
        indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment a = l->alignment();
        if (a & Qt::AlignLeft) cr.setLeft(cr.left() + indent);
        if (a & Qt::AlignRight) cr.setRight(cr.right() - indent);
        if (a & Qt::AlignTop) cr.setTop(cr.top() + indent);
        if (a & Qt::AlignBottom) cr.setBottom(cr.bottom() - indent);
    }
    const bool mnemonic = l->buddy() != nullptr;
    if (l->wordWrap()) {
        const QRect need = fm.boundingRect(QRect(0, 0, cr.width(), 100000),
                                           int(Qt::TextWordWrap | l->alignment()), text);
        Report(out, l, {text, need.width(), cr.width(), need.height(), cr.height()});
        return;
    }
    // Spaces after a left-aligned text only pad it: cutting them hides nothing.
    const bool left = !(QStyle::visualAlignment(l->layoutDirection(), l->alignment())
                        & (Qt::AlignRight | Qt::AlignHCenter));
    QString shown = text;
    if (left)
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
    Report(out, l, {text, TextWidth(fm, shown, mnemonic), cr.width(),
                    fm.height() + fm.lineSpacing() * (LineCount(text) - 1), cr.height()});
}

// Whether a tool button draws its text: one that shows only its icon (or arrow) keeps the text
// for its tool tip.
inline bool ShowsText(const QToolButton* b)
{
    Qt::ToolButtonStyle style = b->toolButtonStyle();
    if (style == Qt::ToolButtonFollowStyle)
        style = Qt::ToolButtonStyle(b->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, b));
    return style != Qt::ToolButtonIconOnly || (b->icon().isNull() && b->arrowType() == Qt::NoArrow);
}

inline void CheckButton(QStringList& out, QAbstractButton* b)
{
    const QString text = b->text();
    if (text.trimmed().isEmpty())
        return;
    if (auto* tool = qobject_cast<QToolButton*>(b); tool && !ShowsText(tool))
        return;
    const QFontMetrics fm = b->fontMetrics();
    const int needW = TextWidth(fm, text, true);
    const int needH = fm.height() + fm.lineSpacing() * (LineCount(text) - 1);
    QRect room = b->contentsRect();
    if (auto* push = qobject_cast<QPushButton*>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        opt.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        opt.text = text;
        opt.icon = push->icon();
        opt.iconSize = push->iconSize();
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push);
        if (!push->icon().isNull())
            room.setWidth(room.width() - push->iconSize().width() - 4);
    } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
        // The style draws a tool button's text inside the button's frame.
        const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        room = room.adjusted(frame, frame, -frame, -frame);
    } else if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = text;
        const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
        room = b->style()->subElementRect(check ? QStyle::SE_CheckBoxContents
                                                : QStyle::SE_RadioButtonContents, &opt, b);
    }
    Report(out, b, {text, needW, room.width(), needH, room.height()});
}

inline void CheckGroupBox(QStringList& out, const QGroupBox* g)
{
    if (g->title().trimmed().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QFontMetrics fm = g->fontMetrics();
    const QSize need = g->style()->sizeFromContents(
        QStyle::CT_GroupBox, &opt, QSize(TextWidth(fm, g->title(), true), fm.height()), g);
    Report(out, g, {g->title(), need.width(), g->width(), 0, 0});
}

inline void CheckComboBox(QStringList& out, const QComboBox* c)
{
    const QString text = c->currentText();
    if (text.trimmed().isEmpty())
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.currentText = text;
    opt.frame = c->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect field =
        c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    int room = field.width();
    if (c->isEditable() && c->lineEdit())
        room = c->lineEdit()->width() - 4;  // the line edit's own 2-px side margins
    Report(out, c, {text, c->fontMetrics().horizontalAdvance(text), room, 0, 0});
}

inline void CheckLineEdit(QStringList& out, const QLineEdit* e)
{
    // No line edit of the program hides its text (no NoEcho); the tank view's reading boxes turn
    // their echo off while they draw their text themselves, and that text is what shows.
    const QString text = e->echoMode() == QLineEdit::NoEcho ? e->text() : e->displayText();
    if (text.trimmed().isEmpty())
        return;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    room = room.marginsRemoved(e->textMargins());
    const QFontMetrics fm = e->fontMetrics();
    Report(out, e, {text, fm.horizontalAdvance(text), room.width() - 4, fm.height(), room.height()});
}

inline void CheckHeader(QStringList& out, const QHeaderView* h)
{
    const QAbstractItemModel* model = h->model();
    if (!model)
        return;
    const QFontMetrics fm = h->fontMetrics();
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int count = h->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int i = 0; i < count; ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0)
            continue;
        const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty())
            continue;
        const int needW = TextWidth(fm, text, false) + 2 * margin;
        const int needH = fm.height() + fm.lineSpacing() * (LineCount(text) - 1);
        const int haveW = h->orientation() == Qt::Horizontal ? h->sectionSize(i) : h->width();
        const int haveH = h->orientation() == Qt::Horizontal ? h->height() : h->sectionSize(i);
        Report(out, h, {QStringLiteral("%1\" (section %2").arg(text).arg(i), needW, haveW, needH, haveH});
    }
}

inline void CheckTableCells(QStringList& out, const QTableView* t)
{
    const QAbstractItemModel* model = t->model();
    if (!model)
        return;
    // The item delegate keeps a focus-frame margin plus one pixel on each side of a cell's text.
    const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (t->isRowHidden(r))
            continue;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (t->isColumnHidden(c) || t->columnWidth(c) == 0 || t->indexWidget(model->index(r, c)))
                continue;
            const QModelIndex index = model->index(r, c);
            const QString text = model->data(index, Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
            QFont font = t->font();
            if (const QVariant f = model->data(index, Qt::FontRole); f.isValid())
                font = f.value<QFont>();
            const QFontMetrics fm(font, t);
            Report(out, t, {QStringLiteral("%1\" (row %2, column %3").arg(text).arg(r).arg(c),
                            TextWidth(fm, text, false) + 2 * margin, t->columnWidth(c), 0, 0});
        }
    }
}

inline bool Allowed(const QWidget* a, const QWidget* b, const std::vector<AllowedOverlap>& allowed)
{
    const auto is = [](const QWidget* w, const QString& name) {
        return name == QLatin1String("*") || w->objectName() == name;
    };
    for (const AllowedOverlap& pair : allowed)
        if ((is(a, pair.first) && is(b, pair.second)) || (is(a, pair.second) && is(b, pair.first)))
            return true;
    return false;
}

inline std::vector<QWidget*> ShownChildren(const QWidget* parent)
{
    std::vector<QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && w->isVisible() && !IsInnerPart(w) && !w->size().isEmpty()
            && parent->rect().intersects(w->geometry()))
            shown.push_back(w);
    }
    return shown;
}

}  // namespace layout_detail

// Every visible text of `window` that its control cuts, one line each.
inline QStringList CutTexts(QWidget* window)
{
    using namespace layout_detail;
    QStringList out;
    QList<QWidget*> all = window->findChildren<QWidget*>();
    all.prepend(window);
    for (QWidget* w : all) {
        if (!w->isVisible() || (w != window && w->window() != window))
            continue;
        if (w != window && IsInnerPart(w) && !qobject_cast<QHeaderView*>(w))
            continue;
        const int before = int(out.size());
        // A control its parents hide wholly (a panel kept below a window's edge) is not shown.
        const QRect seen = SeenRect(w, window);
        if (w != window && seen.isEmpty())
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            CheckLabel(out, l);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            CheckButton(out, b);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            CheckGroupBox(out, g);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            CheckComboBox(out, c);
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            CheckLineEdit(out, e);
        else if (auto* h = qobject_cast<QHeaderView*>(w))
            CheckHeader(out, h);
        else if (auto* t = qobject_cast<QTableView*>(w))
            CheckTableCells(out, t);
        else
            continue;
        // A control whose own room is enough can still be cut by the frame it sits in.
        if (out.size() == before && w != window && seen != w->rect())
            out << QStringLiteral("%1: only %2x%3 of its %4x%5 px are inside its parents")
                       .arg(Describe(w)).arg(seen.width()).arg(seen.height())
                       .arg(w->width()).arg(w->height());
    }
    return out;
}

// Every pair of visible sibling widgets of `window` whose rectangles overlap, one line each,
// less the pairs in `allowed`.
inline QStringList OverlappingSiblings(QWidget* window, const std::vector<AllowedOverlap>& allowed = {})
{
    using namespace layout_detail;
    QStringList out;
    QList<QWidget*> parents = window->findChildren<QWidget*>();
    parents.prepend(window);
    for (QWidget* p : parents) {
        if (!p->isVisible() || (p != window && (p->window() != window || IsInnerPart(p))))
            continue;
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p))
            continue;
        const std::vector<QWidget*> shown = ShownChildren(p);
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t k = i + 1; k < shown.size(); ++k) {
                const QRect common = shown[i]->geometry() & shown[k]->geometry();
                if (common.isEmpty() || Allowed(shown[i], shown[k], allowed))
                    continue;
                out << QStringLiteral("%1 and %2 overlap by %3x%4 px at (%5,%6) in %7")
                           .arg(Describe(shown[i]), Describe(shown[k]))
                           .arg(common.width()).arg(common.height())
                           .arg(common.x()).arg(common.y()).arg(Describe(p));
            }
        }
    }
    return out;
}

}  // namespace vz::test

// Lets gtest print a finding list readably in an EXPECT_EQ / EXPECT_THAT.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    for (const QString& s : list)
        *os << "\n  " << s.toStdString();
}
QT_END_NAMESPACE
