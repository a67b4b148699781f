/*
 * Builds a small window of two captioned, read-only fields with one button, and passes itself as
 * the view to ReadUnitError, which does the reading. The constructor only builds the controls;
 * Form_Load then places the window and runs the first read, so it has to be called after
 * construction. Results can be put on screen through setField and setFieldColour.
 */
#include "service/frmErrFromUnit.h"

#include "platform/windows/Colours.h"
#include "shell/MainShell.h"
#include "shell/Twips.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vz::service {

frmErrFromUnit::frmErrFromUnit(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Error Detected from Unit"));
    // Closing deletes the object, so it has to be created with new, and a plain pointer to it is
    // invalid after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    auto* grid = new QGridLayout(this);
    const char* labels[] = {"Error ID:", "Error Number:"};
    const char* tags[] = {"104", "105"};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i]), this);
        label->setFont(font);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAutoFillBackground(true);
        QPalette p = label->palette();
        p.setColor(QPalette::Window, ColourFromVb(0x00C0C0C0));
        p.setColor(QPalette::WindowText, ColourFromVb(0x00404000));
        label->setPalette(p);
        label->setMinimumWidth(TwipsToPx(1800));
        auto* field = new QLineEdit(this);
        field->setReadOnly(true);
        field->setProperty("tag", QString::fromLatin1(tags[i]));
        fields_[size_t(i)] = field;
        grid->addWidget(label, i, 0);
        grid->addWidget(field, i, 1);
    }
    cmdFunction_ = new QPushButton(QStringLiteral("Read All Parameters"), this);
    connect(cmdFunction_, &QPushButton::clicked, this, [this] { cmdFunction_Click(0); });
    grid->addWidget(cmdFunction_, 2, 0, 1, 2);
}

void frmErrFromUnit::Form_Load()
{
    // At the screen's left edge, the top at the main window's bottom edge.
    if (MainShell* main = MainShell::current()) {
        const QRect g = main->view().geometryTwips();
        // The sum is formed in twips and converted once: top 300 and height 9000 put the window at
        // TwipsToPx(9300).
        move(0, TwipsToPx(g.top() + g.height()));
    }
    cmdFunction_Click(0);
}

void frmErrFromUnit::cmdFunction_Click(int index)
{
    if (index == 0)
        ReadUnitError(*this);
}

void frmErrFromUnit::setField(int index, const QString& text)
{
    fields_[size_t(index)]->setText(text);
}

void frmErrFromUnit::setFieldColour(int index, uint32_t colour)
{
    // The colour is kept in the form it came in, because fieldColour() returns that value and not
    // the converted QColor.
    colours_[size_t(index)] = colour;
    QPalette p = fields_[size_t(index)]->palette();
    p.setColor(QPalette::Base, ColourFromVb(colour));
    fields_[size_t(index)]->setPalette(p);
}

}  // namespace vz::service
