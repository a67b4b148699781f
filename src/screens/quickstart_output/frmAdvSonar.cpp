/*
 * Shows a clarifier tank whose layers are painted from the shapes ClarifierDisplay works out. The
 * constructor passes the starting texts to the logic, loads it and starts a timer; each tick hands
 * over both boxes' texts, runs the logic, writes the texts back and asks for a repaint. The
 * window's open mark in the shell state is set on activation and cleared on close and destruction.
 */
#include "screens/quickstart_output/frmAdvSonar.h"

#include "platform/windows/Colours.h"
#include "core/ShellState.h"
#include "shell/Twips.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace vz {

namespace {
constexpr int kWindowNumber = 25;
constexpr int kPictureWidthTw = 3550;
constexpr int kPictureHeightTw = 3555;

// The tank picture: the layer shapes from the bottom of the stack up, then the walls and the
// sensor over them.
class TankPicture final : public QWidget {
public:
    // Keeps a reference to the form's logic, not a copy, so each repaint sees the current shapes
    // without being handed them.
    explicit TankPicture(const ClarifierDisplay& logic, QWidget* parent)
        : QWidget(parent)
        , logic_(logic)
    {
        setFixedSize(TwipsToPx(kPictureWidthTw), TwipsToPx(kPictureHeightTw));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Indexed like the logic's shapes: 0 is sludge, 1 is floc and the rest are clear, so both
        // orders must change together.
        const uint32_t fills[ClarifierDisplay::kShapes] = {ClarifierDisplay::kSludgeColour, ClarifierDisplay::kFlocColour,
                                                           ClarifierDisplay::kClearColour, ClarifierDisplay::kClearColour,
                                                           ClarifierDisplay::kClearColour};
        const auto& shapes = logic_.shapes();
        for (int s = 0; s < ClarifierDisplay::kShapes; ++s) {
            const ClarifierDisplay::Shape& shape = shapes[size_t(s)];
            if (!shape.visible || shape.height <= 0)
                continue;
            // Shapes are measured in twips, hence the division; each layer spans the full width,
            // and later shapes paint over earlier ones.
            const QRectF r(0, shape.top / kTwipsPerPixel, width(), shape.height / kTwipsPerPixel);
            p.fillRect(r, ColourFromVb(fills[s]));
            if (s == 0 && logic_.sludgeOutline() != 0) {
                p.setPen(ColourFromVb(logic_.sludgeOutline()));
                // A one-pixel pen draws the right and bottom edges just outside the rectangle, so
                // it is shrunk by one. No brush is set yet, so the fill stays visible.
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
        }
        // Tank walls and the sensor at the top.
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(1, 0, 1, height());
        p.drawLine(width() - 2, 0, width() - 2, height());
        p.setBrush(Qt::darkGray);
        p.drawRect(width() / 2 - 10, 0, 20, 8);
    }

private:
    const ClarifierDisplay& logic_;
};

// The box is created without a parent; the group box takes ownership when its layout adds it.
QLineEdit* layerBox(const QString& text, uint32_t back)
{
    auto* box = new QLineEdit(text);
    const QColor c = ColourFromVb(back);
    box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: white; }").arg(c.name()));
    return box;
}
}  // namespace

frmAdvSonar::frmAdvSonar(QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Sonar Level for Clarifier: 12B"));
    picture_ = new TankPicture(logic_, this);

    auto* sludgeFrame = new QGroupBox(QStringLiteral("Sludge Level 4g"));
    sludge_ = layerBox(QStringLiteral("6"), ClarifierDisplay::kSludgeColour);
    (new QVBoxLayout(sludgeFrame))->addWidget(sludge_);
    auto* flocFrame = new QGroupBox(QStringLiteral("Floc Level 1g"));
    floc_ = layerBox(QStringLiteral("4.5"), ClarifierDisplay::kFlocColour);
    (new QVBoxLayout(flocFrame))->addWidget(floc_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("100%")), 0, 0, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("0%")), 1, 0, Qt::AlignBottom | Qt::AlignRight);
    // Spans both rows, so the labels aligned to the top and bottom of the grid mark the picture's
    // two ends.
    grid->addWidget(picture_, 0, 1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("0 m")), 0, 2, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("5.92 m")), 1, 2, Qt::AlignBottom);
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(sludgeFrame);
    boxes->addWidget(flocFrame);
    boxes->addStretch(1);
    grid->addLayout(boxes, 0, 3, 2, 1);

    // The logic needs the texts before load, and they are read back afterwards because load may
    // change them. The height goes in as twips, the unit the painting expects.
    logic_.sludgeText = sludge_->text();
    logic_.flocText = floc_->text();
    logic_.load(kPictureHeightTw);
    sludge_->setText(logic_.sludgeText);
    floc_->setText(logic_.flocText);

    timer_ = new QTimer(this);
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, &frmAdvSonar::Timer1_Timer);
    timer_->start();
}

frmAdvSonar::~frmAdvSonar()
{
    // Repeats closeEvent's clearing, because a window deleted without being closed gets no close
    // event.
    shell().gFormOpen[kWindowNumber] = 0;
}

void frmAdvSonar::Timer1_Timer()
{
    logic_.sludgeText = sludge_->text();
    logic_.flocText = floc_->text();
    logic_.tick();
    // Setting the text moves the cursor to the end, so the sludge box is left alone while its text
    // is unchanged, which spares a user in the middle of typing.
    if (sludge_->text() != logic_.sludgeText)
        sludge_->setText(logic_.sludgeText);
    floc_->setText(logic_.flocText);
    picture_->update();
}

bool frmAdvSonar::event(QEvent* e)
{
    // The mark is set at every activation, not in the constructor, so a window closed and shown
    // again is marked once more.
    if (e->type() == QEvent::WindowActivate)
        shell().gFormOpen[kWindowNumber] = kWindowNumber;
    return QWidget::event(e);
}

void frmAdvSonar::closeEvent(QCloseEvent* e)
{
    shell().gFormOpen[kWindowNumber] = 0;
    QWidget::closeEvent(e);
}

}  // namespace vz
