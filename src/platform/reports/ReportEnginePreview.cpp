#include "platform/reports/ReportEnginePreview.h"

#include "platform/windows/Prompts.h"
#include "platform/reports/ReportEnginePainter.h"
#include "platform/windows/SharedPictures.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QEvent>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>

namespace vz {

namespace {

const QString kPrintTitle = QStringLiteral("Print Report");
const QString kPdfTitle = QStringLiteral("Save Report as PDF");
const QString kPdfFilter = QStringLiteral("PDF Files (*.pdf)|*.pdf");

// The preview window's own Print action (its text is "Print").
QAction* previewPrintAction(QPrintPreviewDialog& dialog)
{
    for (QAction* a : dialog.findChildren<QAction*>()) {
        QString text = a->text();
        text.remove(QLatin1Char('&'));
        if (text.compare(QLatin1String("Print"), Qt::CaseInsensitive) == 0)
            return a;
    }
    return nullptr;
}

// Holds a scroll area's bar on once it flips. Fitting the page to the view's width makes the
// page's height depend on whether the vertical bar is shown: at some window sizes the page
// needs the bar without it and fits with it, and the view shows and hides the bar without end
// (the program stops answering). A bar whose visibility changed three times since the window
// was last shown or resized or a tool bar command was given is flipping: it stays on until the next such change.
class ScrollBarFlipHold final : public QObject {
public:
    ScrollBarFlipHold(QAbstractScrollArea& area, QWidget& window) : QObject(&area), area_(area)
    {
        window.installEventFilter(this);
        for (QScrollBar* bar : {area.verticalScrollBar(), area.horizontalScrollBar()})
            bar->installEventFilter(this);
    }

    // The view fits something else (a new window size, another zoom): the bars follow it again.
    void release()
    {
        changes_[0] = changes_[1] = 0;
        area_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area_.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == area_.verticalScrollBar() || watched == area_.horizontalScrollBar()) {
            if (type != QEvent::Show && type != QEvent::Hide)
                return false;
            const bool vertical = watched == area_.verticalScrollBar();
            if (++changes_[vertical ? 1 : 0] >= kFlipChanges) {
                if (vertical)
                    area_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                else
                    area_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            }
        } else if (type == QEvent::Resize || type == QEvent::Show) {
            release();
        }
        return false;
    }

private:
    static constexpr int kFlipChanges = 3;
    QAbstractScrollArea& area_;
    int changes_[2] = {0, 0};
};

} // namespace

ReportPreviewOutput::ReportPreviewOutput(std::function<QPrinter*()> printer, QWidget* parent)
    : printer_(std::move(printer)), parent_(parent)
{
}

ReportPreviewOutput::~ReportPreviewOutput()
{
    if (installed_)
        ReportOutput::setInstance(before_);
}

void ReportPreviewOutput::install()
{
    if (installed_)
        return;
    before_ = ReportOutput::setInstance(this);
    installed_ = true;
}

bool ReportPreviewOutput::printDocument(const ReportDocument& document)
{
    if (!Prompts::instance().printerDialog(kPrintTitle))
        return false;
    QPrinter* printer = printer_ ? printer_() : nullptr;
    if (!printer) {
        Prompts::instance().message(QStringLiteral("No printer is available for the report."), Prompts::OKOnly,
                                    Prompts::Exclamation, kPrintTitle);
        return false;
    }
    printer->setFullPage(true);
    QString why;
    if (!PaintReportPages(*printer, document, &why)) {
        Prompts::instance().message(QStringLiteral("The report could not be printed: %1.").arg(why), Prompts::OKOnly,
                                    Prompts::Exclamation, kPrintTitle);
        return false;
    }
    return true;
}

bool ReportPreviewOutput::savePdf(const ReportDocument& document)
{
    QString path = Prompts::instance().saveFile(kPdfTitle, kPdfFilter);
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString why;
    if (!WriteReportPdf(document, path, &why)) {
        Prompts::instance().message(QStringLiteral("The report could not be saved as %1: %2.").arg(path, why),
                                    Prompts::OKOnly, Prompts::Exclamation, kPdfTitle);
        return false;
    }
    return true;
}

void ReportPreviewOutput::present(const ReportDocument& document, const ReportOutputChoice& choice)
{
    if (choice.destination == 2) {
        printDocument(document);
        return;
    }
    if (choice.destination == 3) {
        QString why;
        if (!WriteReportPdf(document, choice.outputFile, &why))
            Prompts::instance().message(QStringLiteral("The report could not be saved as %1: %2.")
                                            .arg(choice.outputFile, why),
                                        Prompts::OKOnly, Prompts::Exclamation, kPdfTitle);
        return;
    }

    // The preview draws on a printer of its own; printing goes through the printer dialog.
    QPrinter previewPrinter(QPrinter::HighResolution);
    previewPrinter.setFullPage(true);
    QPrintPreviewDialog dialog(&previewPrinter, parent_);
    dialog.setWindowTitle(document.title.isEmpty() ? QStringLiteral("Report") : document.title);
    dialog.resize(1000, 800);
    // Every preview draws the same tool bar pictures.
    ShareActionIcons(dialog);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* printer) { PaintReportPages(*printer, document, nullptr); });

    if (QAction* print = previewPrintAction(dialog)) {
        QObject::disconnect(print, nullptr, &dialog, nullptr);
        QObject::connect(print, &QAction::triggered, &dialog, [this, &document, &dialog] {
            if (printDocument(document))
                dialog.accept();
        });
    }
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* pdf = bar->addAction(QStringLiteral("Save as PDF..."));
        pdf->setObjectName(QStringLiteral("savePdf"));
        pdf->setToolTip(QStringLiteral("Save the report as a PDF file"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [this, &document] { savePdf(document); });
    }
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) {
        if (choice.setting == 1)
            view->fitInView();
        else
            view->fitToWidth();
        // The page view is the preview's one scroll area.
        if (auto* pages = view->findChild<QGraphicsView*>()) {
            auto* hold = new ScrollBarFlipHold(*pages, dialog);
            if (auto* bar = dialog.findChild<QToolBar*>()) {
                for (QAction* a : bar->actions())
                    QObject::connect(a, &QAction::triggered, hold, [hold] { hold->release(); });
            }
        }
    }
    if (onPreviewShown) {
        QTimer::singleShot(0, &dialog, [this, &dialog] {
            if (onPreviewShown)
                onPreviewShown(dialog);
        });
    }
    dialog.exec();
}

} // namespace vz
