#pragma once

// The program's report output: a report ended for the screen opens in a print preview window
// (modal, over the given parent); its Print asks the printer dialog through Prompts and prints
// on the printer that dialog chose, and its "Save as PDF..." writes the pages to a PDF file
// chosen through Prompts. A report for the printer goes through the printer dialog at once; a
// report for a file is written as PDF. Failures are told in a box.

#include "platform/reports/ReportEngine.h"

#include <QPointer>
#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace vz {

class ReportPreviewOutput final : public ReportOutput {
public:
    // printer: the printer the printer dialog sets up (WidgetPrompts::printer()).
    explicit ReportPreviewOutput(std::function<QPrinter*()> printer, QWidget* parent = nullptr);
    ~ReportPreviewOutput() override;

    void present(const ReportDocument& document, const ReportOutputChoice& choice) override;

    // Installs itself as the report output for its lifetime.
    void install();

    // Called with the preview window once it is shown and before it runs (tests drive it).
    std::function<void(QPrintPreviewDialog&)> onPreviewShown;

    // The preview's commands, also reachable from its tool bar.
    bool printDocument(const ReportDocument& document);
    bool savePdf(const ReportDocument& document);

private:
    std::function<QPrinter*()> printer_;
    QPointer<QWidget> parent_;
    ReportOutput* before_ = nullptr;
    bool installed_ = false;
};

} // namespace vz
