#include "flowmeter/frmStrevixLoggedData.h"

#include "platform/system/Waiter.h"
#include "platform/windows/HeldWindow.h"
#include "shell/Twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vz {

namespace {

QPointer<frmStrevixLoggedData>& theWindow()
{
    static QPointer<frmStrevixLoggedData> window;
    return window;
}

}  // namespace

frmStrevixLoggedData& frmStrevixLoggedData::load()
{
    QPointer<frmStrevixLoggedData>& w = theWindow();
    HeldOrNew(w, [] { return new frmStrevixLoggedData; });
    if (!w->loaded_) {
        w->loaded_ = true;
        w->logic_.Form_Load();
    }
    return *w;
}

frmStrevixLoggedData* frmStrevixLoggedData::loadedWindow()
{
    QPointer<frmStrevixLoggedData>& w = theWindow();
    return w && w->loaded_ ? w.data() : nullptr;
}

void frmStrevixLoggedData::unloadWindow()
{
    if (frmStrevixLoggedData* w = loadedWindow())
        w->close();
}

void frmStrevixLoggedData::destroyWindow()
{
    unloadWindow();
    delete theWindow().data();
}

frmStrevixLoggedData::frmStrevixLoggedData()
    : logic_(*this)
{
    setWindowTitle(QStringLiteral("Logged Data"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    setFont(font);

    grid_ = new QTableWidget(kLoggedDataGridRows, kLoggedDataGridCols, this);
    grid_->horizontalHeader()->setVisible(false);
    grid_->verticalHeader()->setVisible(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line a row, as high as the font needs.
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->verticalHeader()->setMinimumSectionSize(1);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
    grid_->setFixedSize(TwipsToPx(6855), TwipsToPx(6495));
    for (int r = 0; r < kLoggedDataGridRows; ++r)
        for (int c = 0; c < kLoggedDataGridCols; ++c)
            grid_->setItem(r, c, new QTableWidgetItem);

    cmdRdLog_ = new QPushButton(QStringLiteral("Read Logged Data"), this);
    cmdRdLog_->setFixedSize(TwipsToPx(6855), TwipsToPx(495));
    connect(cmdRdLog_, &QPushButton::clicked, this, [this] { logic_.cmdRdLog_Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_);
    layout->addWidget(cmdRdLog_);
    resize(TwipsToPx(6840), TwipsToPx(7035));
}

frmStrevixLoggedData::~frmStrevixLoggedData() = default;

void frmStrevixLoggedData::activateNow()
{
    if (!loaded_)
        return;
    logic_.Form_Activate();
    QPointer<frmStrevixLoggedData> self(this);
    WaitMs(500);
    if (self && self->loaded_)
        logic_.startReading();
}

void frmStrevixLoggedData::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !loaded_)
        return;
    if (isActiveWindow())
        activateNow();
    else
        logic_.Form_Deactivate();
}

void frmStrevixLoggedData::closeEvent(QCloseEvent* event)
{
    if (loaded_) {
        loaded_ = false;
        logic_.Form_Unload();
    }
    QWidget::closeEvent(event);
}

void frmStrevixLoggedData::setColumnWidths(const std::array<int, 4>& twips)
{
    for (int c = 0; c < kLoggedDataGridCols; ++c)
        grid_->setColumnWidth(c, TwipsToPx(twips[size_t(c)]));
}

void frmStrevixLoggedData::setGridRow(int row, const LoggedDataGridRow& content)
{
    const bool spanned = grid_->columnSpan(row, 0) > 1;
    if (content.title && !spanned)
        grid_->setSpan(row, 0, 1, kLoggedDataGridCols);
    else if (!content.title && spanned)
        grid_->setSpan(row, 0, 1, 1);
    for (int c = 0; c < kLoggedDataGridCols; ++c) {
        QTableWidgetItem* item = grid_->item(row, c);
        item->setText(content.cells[size_t(c)]);
        QFont f = item->font();
        f.setBold(content.title);
        item->setFont(f);
        item->setTextAlignment(content.title ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void frmStrevixLoggedData::setGridCell(int row, int col, const QString& text)
{
    if (QTableWidgetItem* item = grid_->item(row, col))
        item->setText(text);
}

}  // namespace vz
