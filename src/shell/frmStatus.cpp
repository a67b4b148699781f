/*
 * Draws the progress window that ProgressWindow drives. The logic gets this view through the
 * factory that install registers, then sends it text, bar values, visibility and position, which
 * are passed on to the label, the bar and the window. Control flows back when the user closes the
 * window by its box, which is reported through userClosed.
 */
#include "shell/frmStatus.h"

#include "platform/windows/Colours.h"
#include "shell/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

namespace vz {

namespace {
constexpr uint32_t kMessageColour = 0x00C00000;
// The bar's range is whole numbers; the window's numbers are kept by the logic.
constexpr double kBarLimit = 2.0e9;
} // namespace

// The logic is held by reference, so the ProgressWindow has to outlive this view.
frmStatusView::frmStatusView(ProgressWindow& logic)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , logic_(logic)
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("Status"));
    resize(TwipsToPx(ProgressWindow::kWidthTw), TwipsToPx(ProgressWindow::kHeightTw));

    txtStatus_ = new QLabel(this);
    txtStatus_->setObjectName(QStringLiteral("txtStatus"));
    txtStatus_->setAlignment(Qt::AlignCenter);
    txtStatus_->setWordWrap(true);
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    txtStatus_->setFont(f);
    QPalette pal = txtStatus_->palette();
    pal.setColor(QPalette::WindowText, ColourFromVb(kMessageColour));
    txtStatus_->setPalette(pal);
    txtStatus_->setGeometry(TwipsToPx(60), 0, TwipsToPx(6135), TwipsToPx(495));

    ProgStatus_ = new QProgressBar(this);
    ProgStatus_->setObjectName(QStringLiteral("ProgStatus"));
    ProgStatus_->setTextVisible(false);
    ProgStatus_->setGeometry(TwipsToPx(30), TwipsToPx(540), TwipsToPx(6255), TwipsToPx(255));
}

void frmStatusView::install()
{
    ProgressWindow::setViewFactory(
        [](ProgressWindow& logic) -> std::unique_ptr<ProgressWindowView> { return std::make_unique<frmStatusView>(logic); });
}

void frmStatusView::setMessage(const QString& text)
{
    txtStatus_->setText(text);
}

void frmStatusView::setBar(double value, double max)
{
    // The numbers are cut to fit an int before the cast: a maximum of 3e9 becomes 2000000000. The
    // range is set first because QProgressBar ignores a value outside its range.
    ProgStatus_->setRange(0, int(std::clamp(max, 0.0, kBarLimit)));
    ProgStatus_->setValue(int(std::clamp(value, 0.0, kBarLimit)));
}

void frmStatusView::setShown(bool shown)
{
    setVisible(shown);
}

void frmStatusView::placeAt(int leftTw, int topTw)
{
    move(TwipsToPx(leftTw), TwipsToPx(topTw));
}

void frmStatusView::dispose()
{
    hide();
    // Deferred, so a call made while one of this widget's event handlers runs doesn't delete it
    // under that handler.
    deleteLater();
}

void frmStatusView::closeEvent(QCloseEvent* event)
{
    // The close box unloads the window at once; a waiting caller sees it gone at its next test.
    event->accept();
    logic_.userClosed();
}

} // namespace vz
