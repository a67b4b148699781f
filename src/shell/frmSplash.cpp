/*
 * Builds the splash window and fills it with the running edition's branding. The constructor notes
 * the start folder in the shared shell state, creates labels and picture boxes under one frame
 * with neutral texts, then has applyBranding fill, size and place them. Widgets are found again by
 * object name, so creation has to come before branding. When the timer fires, gbSplashDone turns
 * true and ticked is emitted; a key press or a mouse release closes the window, which also deletes
 * it.
 */
#include "shell/frmSplash.h"

#include "platform/windows/Colours.h"
#include "core/ShellState.h"
#include "shell/Twips.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace vz {

namespace {

constexpr uint32_t kLabelColour = 0x00404000;
constexpr uint32_t kSplashTitleBarColour = 0x80000002;

const QString kDesignWarning = QStringLiteral(
    "Warning: this computer program is protected by copyright law and international treaties. "
    "Unauthorised reproduction or distribution of this program, or any part of it, may result in "
    "severe civil and criminal penalties.");

// The second copyright warning, shown by every edition but the maker's own.
QString secondWarning(const EditionCompany& company)
{
    return QStringLiteral("This program is licensed to you by %1. Copying it, in whole or in part, "
                          "or passing it on without written permission is prohibited.")
        .arg(company.name.isEmpty() ? QStringLiteral("its publisher") : company.name);
}

void place(QWidget* w, int leftTw, int topTw)
{
    w->move(TwipsToPx(leftTw), TwipsToPx(topTw));
}

// A Design line keeps the text given in the constructor, a Text line replaces it, and a Hidden
// line returns before font and size are touched. The size is adjusted last, after text and font
// are final, because applyBranding places the next label from this one's bottom edge.
void applySplashLabel(QLabel* label, const LabelSpec& spec)
{
    switch (spec.kind) {
    case LabelSpec::Design: break;
    case LabelSpec::Hidden: label->hide(); return;
    case LabelSpec::Text: label->setText(spec.text); break;
    }
    if (spec.pointSize > 0) {
        QFont f = label->font();
        f.setPointSizeF(spec.pointSize);
        label->setFont(f);
    }
    label->adjustSize();
}

bool loadInto(QLabel* box, const QString& startFolder, const PictureSpec& spec)
{
    if (spec.file.isEmpty())
        return false;
    QPixmap pm(startFolder + QLatin1Char('/') + spec.file);
    if (pm.isNull())
        return false; // a missing picture leaves the box empty; the start goes on
    // With no size given at all the box takes the picture's size. If one side is zero the box
    // keeps its present length there: width 1450 and height 0 on the logo box leave the height at
    // 2100 twips.
    if (spec.sizedToPicture || (spec.widthTw == 0 && spec.heightTw == 0)) {
        box->setFixedSize(pm.size());
    } else {
        const QSize size(spec.widthTw > 0 ? TwipsToPx(spec.widthTw) : box->width(),
                         spec.heightTw > 0 ? TwipsToPx(spec.heightTw) : box->height());
        box->setFixedSize(size);
        // Unless the spec asks for scaling, the proportions are kept, so the picture can be
        // smaller than its box: 200 by 100 pixels in a 100 by 100 box becomes 100 by 50.
        pm = pm.scaled(size, spec.scaled ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    box->setPixmap(pm);
    // Left and top are tested for presence, not for value: a given 0 moves the box to the edge, a
    // missing one keeps the present coordinate.
    if (spec.leftTw || spec.topTw)
        box->move(spec.leftTw ? TwipsToPx(*spec.leftTw) : box->x(), spec.topTw ? TwipsToPx(*spec.topTw) : box->y());
    return true;
}

} // namespace

frmSplash::frmSplash(const QString& startFolder, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    // close() deletes the window through this attribute, so it has to be created with new, and a
    // plain pointer to it is invalid once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(TwipsToPx(kWidthTw), TwipsToPx(kHeightTw));

    // 1. The start folder.
    shell().gsBaseDir = startFolder;
    shell().gsUserDir = QDir::currentPath();
    // Cleared before the timer starts, so a value left true earlier can't end the wait at once.
    shell().gbSplashDone = false;

    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setFrameStyle(QFrame::Box | QFrame::Raised);
    Frame1_->setLineWidth(2);
    Frame1_->setGeometry(rect());
    // The frame covers the whole dialog, so mouse events reach the frame and not the dialog; the
    // filter is how a click gets to eventFilter.
    Frame1_->installEventFilter(this);

    picCompLog_ = new QLabel(Frame1_);
    picCompLog_->setObjectName(QStringLiteral("picCompLog"));
    picCompLog_->setGeometry(TwipsToPx(150), TwipsToPx(150), TwipsToPx(1450), TwipsToPx(2100));
    picComName_ = new QLabel(Frame1_);
    picComName_->setObjectName(QStringLiteral("picComName"));
    picComName_->setGeometry(TwipsToPx(2200), TwipsToPx(1800), TwipsToPx(3000), TwipsToPx(500));
    picCompanyProduct_ = new QLabel(Frame1_);
    picCompanyProduct_->setObjectName(QStringLiteral("picCompanyProduct"));
    picCompanyProduct_->setGeometry(TwipsToPx(2200), TwipsToPx(2400), TwipsToPx(3000), TwipsToPx(500));

    QLabel* product = makeLabel("lblProductName", 20.25, true);
    product->setText(QStringLiteral("Pelorin"));
    QLabel* company0 = makeLabel("lblCompanyProduct0", 20.25, true);
    QLabel* company1 = makeLabel("lblCompanyProduct1", 12, true);
    makeLabel("lblCopyright", 8.25, false);
    QLabel* rights = makeLabel("lblCompany", 8.25, false);
    rights->setText(QStringLiteral("All rights reserved."));
    QLabel* warning = makeLabel("lblWarning", 8.25, false);
    warning->setWordWrap(true);
    warning->setText(kDesignWarning);
    QLabel* version = makeLabel("lblVersion", 12, true);
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* platform = makeLabel("lblPlatform", 8.25, false);
    platform->setText(QStringLiteral("Linux"));
    platform->hide();
    company0->setText(QStringLiteral("Company"));
    company1->setText(QStringLiteral("Product"));

    // 3 to 5. Branding and version.
    applyBranding(currentEdition(), startFolder);

    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1_.setInterval(kTimerMs);
    connect(&Timer1_, &ClockTimer::timeout, this, [this] {
        // Set before the signal, so whoever receives ticked already finds the flag true.
        shell().gbSplashDone = true;
        emit ticked();
    });
    Timer1_.start();
}

frmSplash::~frmSplash() = default;

QLabel* frmSplash::makeLabel(const char* name, double pointSize, bool bold)
{
    auto* l = new QLabel(Frame1_);
    l->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ColourFromVb(kLabelColour));
    l->setPalette(pal);
    return l;
}

// Null if no label under the frame has this name. applyBranding uses the results directly, so its
// names must match those passed to makeLabel.
QLabel* frmSplash::label(const QString& name) const
{
    return Frame1_->findChild<QLabel*>(name);
}

void frmSplash::applyBranding(const EditionSpec& edition, const QString& startFolder)
{
    const SplashBranding& s = edition.splash;
    QLabel* product = label(QStringLiteral("lblProductName"));
    QLabel* company0 = label(QStringLiteral("lblCompanyProduct0"));
    QLabel* company1 = label(QStringLiteral("lblCompanyProduct1"));
    QLabel* copyright = label(QStringLiteral("lblCopyright"));
    QLabel* rights = label(QStringLiteral("lblCompany"));
    QLabel* warning = label(QStringLiteral("lblWarning"));
    QLabel* version = label(QStringLiteral("lblVersion"));

    const int left = 300;
    const int widthTw = kWidthTw - 2 * left;
    place(product, left, 900);
    applySplashLabel(product, s.productLine);

    loadInto(picCompLog_, startFolder, s.logo);
    picComName_->setVisible(s.otherPicturesShown);
    picCompanyProduct_->setVisible(s.otherPicturesShown);
    if (s.otherPicturesShown) {
        loadInto(picComName_, startFolder, s.comName);
        loadInto(picCompanyProduct_, startFolder, s.companyProduct);
    }

    version->setText(SplashVersionText(edition));
    version->adjustSize();
    // The version's width is known after adjustSize, and its right edge is set at 7500 - 300 =
    // 7200 twips by subtracting that width. Below the product it can start at the product's left
    // edge instead.
    if (s.versionBelowProduct) {
        const int y = product->geometry().bottom() + TwipsToPx(60);
        version->move(s.versionLeftAligned ? product->x() : TwipsToPx(kWidthTw - left) - version->width(), y);
        if (s.versionLeftAligned)
            version->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        version->move(TwipsToPx(kWidthTw - left) - version->width(), TwipsToPx(1500));
    }

    // The version can lie beside or below the product line, so the company lines start under
    // whichever reaches lower.
    const int companyTopPx = std::max(version->geometry().bottom(), product->geometry().bottom()) + TwipsToPx(250);
    company0->move(TwipsToPx(left), companyTopPx);
    applySplashLabel(company0, s.companyLine0);
    company1->move(TwipsToPx(left), company0->geometry().bottom() + TwipsToPx(60));
    applySplashLabel(company1, s.companyLine1);

    const EditionCompany& c = edition.company;
    const int lowerTop = TwipsToPx(2950);
    copyright->move(TwipsToPx(left), lowerTop);
    rights->move(TwipsToPx(4800), lowerTop);
    switch (s.copyright) {
    case SplashBranding::Copyright::Line:
        copyright->setText(c.copyright.isEmpty() ? QStringLiteral("Copyright") : c.copyright);
        break;
    case SplashBranding::Copyright::YearOverCompany:
        copyright->setText(QStringLiteral("Copyright (c) %1\n%2").arg(c.year, c.name));
        break;
    case SplashBranding::Copyright::Hidden: copyright->hide(); break;
    }
    copyright->adjustSize();
    rights->adjustSize();
    rights->setVisible(!s.rightsLabelHidden);

    warning->setText(s.designWarning ? kDesignWarning : secondWarning(c));
    // The width is fixed before adjustSize so that the wrapped text gets the height it needs at
    // that width. The warning then goes under the lower of the two labels above it.
    warning->setFixedWidth(TwipsToPx(widthTw));
    if (s.warningCentred)
        warning->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    warning->adjustSize();
    warning->move(TwipsToPx(left), std::max(copyright->geometry().bottom(), rights->geometry().bottom()) + TwipsToPx(150));
    if (!s.warningSizedToText)
        warning->setFixedHeight(std::max(warning->height(), TwipsToPx(600)));

    // Runs last so that it replaces the colour makeLabel gave.
    if (s.titleBarColour) {
        for (QLabel* l : Frame1_->findChildren<QLabel*>()) {
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, ColourFromVb(kSplashTitleBarColour));
            l->setPalette(pal);
        }
    }
}

void frmSplash::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    close();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the handling of the click here. The deletion that close() asks for is
    // carried out later by the event loop, so the object still exists on return.
    if (watched == Frame1_ && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vz
