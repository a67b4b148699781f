#include "shell/frmAbout.h"

#include "platform/windows/Colours.h"
#include "platform/windows/HeldWindow.h"
#include "shell/Editions.h"
#include "core/ShellState.h"
#include "shell/Twips.h"
#include "shell/Version.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz {

namespace {

constexpr uint32_t kTitleBarColour = 0x80000002;

// Design and Hidden return at once, so a point size in the spec counts only together with Text. A
// size of 0 keeps the label's present font.
void applyLabel(QLabel* label, const LabelSpec& spec)
{
    switch (spec.kind) {
    case LabelSpec::Design: return;
    case LabelSpec::Hidden: label->hide(); return;
    case LabelSpec::Text: label->setText(AboutText(spec)); break;
    }
    if (spec.pointSize > 0) {
        QFont f = label->font();
        f.setPointSizeF(spec.pointSize);
        label->setFont(f);
    }
}

// A missing picture leaves the box as designed: the window still opens.
void loadPicture(QLabel* box, const QString& startFolder, const PictureSpec& spec)
{
    if (spec.file.isEmpty())
        return;
    QPixmap pm(startFolder + QLatin1Char('/') + spec.file);
    if (pm.isNull())
        return;
    // When one side is given, the other is the picture's own: a width of 1500 twips with a 300 x
    // 90 picture makes a box of 100 x 90, and the picture, keeping its proportions, is scaled to
    // 100 x 30 within it.
    if (spec.sizedToPicture || (spec.widthTw == 0 && spec.heightTw == 0)) {
        box->setFixedSize(pm.size());
    } else {
        const QSize size(spec.widthTw > 0 ? TwipsToPx(spec.widthTw) : pm.width(),
                         spec.heightTw > 0 ? TwipsToPx(spec.heightTw) : pm.height());
        box->setFixedSize(size);
        pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    box->setPixmap(pm);
}

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

frmAbout::frmAbout(const QString& startFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Closing also deletes the window, so a plain pointer to it must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("About MyApp"));

    Picture1_ = new QLabel(this);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    Picture1_->setFixedSize(TwipsToPx(540), TwipsToPx(540));
    Picture1_->setAlignment(Qt::AlignCenter);
    picProduct_ = new QLabel(this);
    picProduct_->setObjectName(QStringLiteral("picProduct"));
    picCompanyProduct_ = new QLabel(this);
    picCompanyProduct_->setObjectName(QStringLiteral("picCompanyProduct"));

    lblTitle_ = makeLabel("lblTitle", 12, true);
    // The texts set here stay visible wherever the edition's spec for the label is Design.
    lblTitle_->setText(QStringLiteral("Application Title"));
    lblVersion_ = makeLabel("lblVersion", 12, true);
    lblVersion_->setText(QStringLiteral("Version"));
    lblDescription_ = makeLabel("lblDescription", 9.75, true);
    lblDescription_->setText(QStringLiteral("App Description"));
    lblCopyright_ = makeLabel("lblCopyright", 0, false);
    lblCompany_ = makeLabel("lblCompany", 0, false);
    lblCompany_->setText(QStringLiteral("All rights reserved."));
    lblDisclaimer_ = makeLabel("lblDisclaimer", 8, false);
    lblDisclaimer_->setWordWrap(true);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdSysInfo_ = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo_->setObjectName(QStringLiteral("cmdSysInfo"));
    connect(cmdOK_, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo_, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle_);
    texts->addWidget(lblVersion_);
    texts->addWidget(lblDescription_);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(picProduct_);
    pictures->addWidget(picCompanyProduct_);
    pictures->addStretch(1);
    texts->addLayout(pictures);
    texts->addStretch(1);
    auto* head = new QHBoxLayout;
    head->addWidget(Picture1_, 0, Qt::AlignTop);
    head->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdSysInfo_);
    buttons->addStretch(1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(lblDisclaimer_, 1);
    foot->addLayout(buttons);

    auto* all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addWidget(separator(this));
    all->addWidget(lblCopyright_);
    all->addWidget(lblCompany_);
    all->addWidget(separator(this));
    all->addLayout(foot);
    setMinimumWidth(TwipsToPx(5730));

    // Must follow the creation of all labels, since it changes them without testing for null.
    Form_Load(startFolder);
    // Holds the dialog at the layout's size hint: the user cannot resize it, and it follows its
    // contents.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// The dialog is the label's parent and deletes it; the caller still has to place it in a layout. A
// pointSize of 0 keeps the default size.
QLabel* frmAbout::makeLabel(const char* name, double pointSize, bool bold)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = label->font();
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QString frmAbout::CopyrightText(int editionCode)
{
    // Editions 1 to 3 share the company data of code 1; other codes are looked up as they are.
    const int code = editionCode >= 1 && editionCode <= 3 ? 1 : editionCode;
    const EditionCompany c = editionSpec(code).company;
    switch (code) {
    case 4:
        return QStringList{c.name + QStringLiteral(", ") + c.street, c.web, c.phone + QStringLiteral("  ") + c.fax, c.email}
            .join(QLatin1Char('\n'));
    case 5:
        return QStringList{c.copyright, c.street, c.phone + QStringLiteral("  ") + c.web,
                           c.fax + QStringLiteral("  ") + c.email}
            .join(QLatin1Char('\n'));
    case 6: return QStringLiteral("Copyright (c)\n") + c.name;
    case 8:
    case 9:
    case 10: return QStringLiteral("Copyright (c) ") + c.year + QLatin1Char('\n') + c.name;
    default: return c.copyright;
    }
}

QString frmAbout::Disclaimer()
{
    return QStringLiteral("Warning: this computer program is protected by copyright law and international treaties. "
                          "Unauthorised reproduction or distribution of this program, or any part of it, may result "
                          "in severe civil and criminal penalties, and will be prosecuted to the maximum extent "
                          "possible under the law.");
}

void frmAbout::Form_Load(const QString& startFolder)
{
    const int code = shell().gbyEditionCode;
    // This local copy has to outlive a, which refers into it.
    const EditionSpec e = editionSpec(code);
    const AboutBranding& a = e.about;
    // For any other kind the title set in the constructor stays.
    if (a.caption.kind == LabelSpec::Text)
        setWindowTitle(a.caption.text);
    applyLabel(lblTitle_, a.title);
    applyLabel(lblDescription_, a.description);
    applyLabel(lblVersion_, a.version);
    // An empty text would still leave an empty row in the layout; hiding the label removes it.
    if (a.description.kind == LabelSpec::Text && a.description.text.isEmpty())
        lblDescription_->hide();
    loadPicture(Picture1_, startFolder, a.logo);
    if (a.productPicturesHidden) {
        picProduct_->hide();
        picCompanyProduct_->hide();
    }
    // Comes after the hiding above on purpose: an edition with a product file shows that picture
    // even when productPicturesHidden is set, and the second picture is hidden in either case.
    if (!a.product.file.isEmpty()) {
        picProduct_->show();
        loadPicture(picProduct_, startFolder, a.product);
        picCompanyProduct_->hide();
    }

    if (code >= 0 && code < 11) {
        lblCopyright_->setText(CopyrightText(code));
        if (code == 4) {
            lblCopyright_->setAlignment(Qt::AlignCenter);
            lblCompany_->hide();
        }
        // Code 5 gets 7 points, codes 9 and 10 get 8; the remaining codes keep the label's default
        // size.
        if (code == 5 || code == 9 || code == 10) {
            QFont f = lblCopyright_->font();
            f.setPointSizeF(code == 5 ? 7 : 8);
            lblCopyright_->setFont(f);
        }
        if (code == 5) {
            // Reaches every label of the dialog, the picture boxes included. The palette is set
            // label by label, so the buttons keep their own colours.
            for (QLabel* l : findChildren<QLabel*>()) {
                QPalette pal = l->palette();
                pal.setColor(QPalette::WindowText, ColourFromVb(kTitleBarColour));
                l->setPalette(pal);
            }
        }
    }
    lblDisclaimer_->setText(Disclaimer());
}

void frmAbout::cmdOK_Click()
{
    close();
}

void frmAbout::cmdSysInfo_Click()
{
    // sysInfo is read at the click, so functions put into it after construction are the ones used.
    StartSysInfo(sysInfo);
}

// Keeps what setInstance returns, so that the destructor can put it back.
AboutWindowService::AboutWindowService(QWidget* parent)
    : parent_(parent)
    , previous_(AboutWindow::setInstance(this))
{
}

AboutWindowService::~AboutWindowService()
{
    // Deleting a null pointer does nothing, so this needs no test for an open window.
    delete window_.data();
    // Puts the earlier instance back only while this one is still registered; otherwise a service
    // registered later would be displaced.
    if (&AboutWindow::instance() == this)
        AboutWindow::setInstance(previous_);
}

// The base folder is read inside the lambda, when a window is made, not when the service is
// constructed.
void AboutWindowService::showAbout()
{
    // One About window: the open one comes forward again.
    HeldOrNew(window_, [this] { return new frmAbout(shell().gsBaseDir, parent_); });
    Present(window_);
}

} // namespace vz
