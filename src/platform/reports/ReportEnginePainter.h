#pragma once

// Painting a finished report: every page drawn with QPainter in twips, mapped to the device by
// one scale, so text, lines and frames stay crisp at any resolution. Pictures are drawn from
// their files into the control's box, keeping their proportions.

#include "platform/reports/ReportEngine.h"

#include <QFont>
#include <QImage>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace vz {

// The font a text control is painted in, its sizes in twips; and the twips kept clear between
// a control's frame and its text on either side.
QFont ReportControlFont(const ReportControl& control);
inline constexpr int kReportTextPadding = 30;

// Paints one page (0-based) with the painter's units as twips from the paper's corner.
void PaintReportPage(QPainter& painter, const ReportDocument& document, int page);

// Paints every page onto a paged device (a printer or a PDF writer) whose origin is the
// paper's corner; false with the reason when the device cannot be painted on.
bool PaintReportPages(QPagedPaintDevice& device, const ReportDocument& document, QString* error);

// Writes the report as a PDF file of one page per report page.
bool WriteReportPdf(const ReportDocument& document, const QString& path, QString* error);

// One page as an image at the given resolution (dots per inch), on white.
QImage RenderReportPage(const ReportDocument& document, int page, double dpi);

} // namespace vz
