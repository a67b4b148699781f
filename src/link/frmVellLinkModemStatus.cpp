/*
 * Shows the link modem's status lamps and their captions in a modal window. install() registers a
 * factory whose StatusView builds the window from the given lamps and runs it until it is closed.
 * The constructor places everything by hand from measures in twips, then widens the window if a
 * caption needs it. The lamps are a snapshot: their colours do not change while the window is
 * open.
 */
#include "link/frmVellLinkModemStatus.h"

#include "platform/windows/Colours.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace vz {

namespace {

constexpr int kWidthTw = 5340;
constexpr int kHeightTw = 2475;
constexpr int kLampLeftTw = 120;
constexpr int kLampWidthTw = 495;
constexpr int kLampHeightTw = 255;
constexpr int kLabelLeftTw = 600;
constexpr std::array<int, 4> kTopsTw{240, 600, 960, 1320};

class StatusView final : public LinkModemStatusView {
public:
    void showModal(const StatusLamps& lamps) override
    {
        // The window lives on the stack: exec() blocks until it is closed, and lamps is needed no
        // longer than that.
        frmVellLinkModemStatus window(lamps, QApplication::activeWindow());
        window.exec();
    }
};

} // namespace

// Outside the unnamed namespace because the header declares this class and keeps pointers to it.
class StatusLampWidget final : public QWidget {
public:
    StatusLampWidget(QColor colour, QWidget* parent)
        : QWidget(parent)
        , colour_(colour)
    {
    }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(colour_);
        // A one pixel pen is centred on the curve, so half a pixel of inset keeps the whole
        // outline inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor colour_;
};

frmVellLinkModemStatus::frmVellLinkModemStatus(const StatusLamps& lamps, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmVellLinkModemStatus"));
    setWindowTitle(QStringLiteral("Vell Link Modem Status"));
    setModal(true);
    setFixedSize(TwipsToPx(kWidthTw), TwipsToPx(kHeightTw));

    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPointSizeF(9.75);
    for (size_t i = 0; i < 4; ++i) {
        auto* lamp = new StatusLampWidget(ColourFromVb(lamps[i].colour), this);
        lamp->setObjectName(QStringLiteral("ShapeStauts_%1").arg(i));
        lamp->setGeometry(TwipsToPx(kLampLeftTw), TwipsToPx(kTopsTw[i]), TwipsToPx(kLampWidthTw), TwipsToPx(kLampHeightTw));
        ShapeStauts_[i] = lamp;
        auto* label = new QLabel(lamps[i].caption, this);
        label->setObjectName(QStringLiteral("lblStatus_%1").arg(i));
        label->setFont(labelFont);
        // Sizes the label to its caption first, since the width check below relies on its right
        // edge.
        label->adjustSize();
        // The label's design left (600) lies inside the lamp's right end (615): it starts just
        // past the lamp instead, so the lamp does not cover its first letter.
        label->move(std::max(TwipsToPx(kLabelLeftTw), lamp->geometry().right() + 1), TwipsToPx(kTopsTw[i]));
        lblStatus_[i] = label;
    }
    // The window keeps its size unless a label with its result would run past its edge.
    int fitted = TwipsToPx(kWidthTw);
    for (const QLabel* label : lblStatus_)
        fitted = std::max(fitted, label->geometry().right() + 1 + TwipsToPx(kLampLeftTw));
    setFixedSize(fitted, TwipsToPx(kHeightTw));

    cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(TwipsToPx(3720), TwipsToPx(2040), TwipsToPx(1215), TwipsToPx(375));
    cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);

    // Centred on the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Comes after the last setFixedSize(), as the centring uses the final width.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

QWidget* frmVellLinkModemStatus::ShapeStauts(int i) const
{
    // at() throws std::out_of_range for an index outside 0 to 3; a negative one becomes a huge
    // size_t and throws too.
    return ShapeStauts_.at(size_t(i));
}

QColor frmVellLinkModemStatus::lampColour(int i) const
{
    return ShapeStauts_.at(size_t(i))->colour();
}

void frmVellLinkModemStatus::install()
{
    SetLinkModemStatusViewFactory([] { return std::make_unique<StatusView>(); });
}

} // namespace vz
