/*
 * Draws finished report pages in twips and lets the painter's scale turn them into device dots.
 * The paged device (printer or PDF) and the image each set that scale and then call the same page
 * painter, which sets none itself. That one walks the page's sections and their controls in stored
 * order, so a later control paints over an earlier one. A picture cache lives for one page and is
 * shared by its controls.
 */
#include "platform/reports/ReportEnginePainter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace vz {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr int kPadding = kReportTextPadding;
constexpr int kHairline = 15;     // one pixel at 96 dpi

// Red sits in the low byte: 0x00FF0000 gives blue. kReportNoColour (-1) would come out white, so a
// caller tests for it first.
QColor fromBgr(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

Qt::Alignment alignmentOf(const ReportControl& c)
{
    Qt::Alignment h = Qt::AlignLeft;
    if (c.align == ReportAlign::Centre)
        h = Qt::AlignHCenter;
    else if (c.align == ReportAlign::Right)
        h = Qt::AlignRight;
    return h | (c.wrap ? Qt::AlignTop : Qt::AlignVCenter);
}

// Pictures read once per painting. A finer drawing of the same picture beside it, named with the
// usual high-resolution suffix ("logo@8x.png" for "logo.png", the largest found), is drawn in
// its place so that the picture stays sharp on paper and when the preview zooms in.
class PictureCache {
public:
    // The reference points into the hash, so use it before the next call, whose insert may move
    // the entries. An unreadable file is kept as a null image and not tried again.
    const QImage& get(const QString& path)
    {
        auto it = images_.find(path);
        if (it == images_.end())
            it = images_.insert(path, QImage(finest(path)));
        return *it;
    }
    static QString finest(const QString& path)
    {
        const QFileInfo info(path);
        for (int scale : {8, 4, 3, 2}) {
            const QString candidate = info.dir().filePath(
                QStringLiteral("%1@%2x.%3").arg(info.completeBaseName()).arg(scale).arg(info.suffix()));
            if (QFileInfo::exists(candidate))
                return candidate;
        }
        return path;
    }

private:
    QHash<QString, QImage> images_;
};

void paintControl(QPainter& p, const ReportControl& c, int sectionTop, int leftMargin, PictureCache& pictures)
{
    // A vertical line has width 0, so lines are exempt; other controls without width draw neither
    // back colour nor frame.
    if (c.width <= 0 && c.kind != ReportControlKind::Line)
        return;
    const QRect box(leftMargin + c.left, sectionTop + c.top, c.width, c.height);
    if (c.kind == ReportControlKind::Line) {
        p.setPen(QPen(fromBgr(c.textColour), kHairline));
        // The end is computed from the width because QRect's right edge is one unit short: left
        // 720 and width 10466 end at 11186, not 11185.
        p.drawLine(box.topLeft(), QPoint(box.left() + c.width, box.top() + c.height));
        return;
    }
    if (c.backColour != kReportNoColour)
        p.fillRect(box, fromBgr(c.backColour));
    if (c.kind == ReportControlKind::Picture) {
        const QImage& image = pictures.get(c.text());
        if (!image.isNull() && box.height() > 0) {
            QSizeF size = image.size();
            // A 400 x 200 picture in a 3000 x 1000 box becomes 2000 x 1000 at the top left; the
            // back colour shows in the rest.
            size.scale(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.left(), box.top(), size.width(), size.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, image);
        }
    } else {
        QString text = c.text();
        // Done first so that a line break in one-line text becomes one space, without a stray
        // carriage return.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!c.wrap)
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!text.isEmpty()) {
            p.setFont(ReportControlFont(c));
            p.setPen(fromBgr(c.textColour));
            const QRect inner = box.adjusted(kPadding, 0, -kPadding, 0);
            // The clip must end with this text, or it would also cut the frame and the controls
            // that follow.
            p.save();
            p.setClipRect(box);
            int flags = int(alignmentOf(c));
            if (c.wrap)
                flags |= Qt::TextWordWrap;
            p.drawText(inner, flags, text);
            p.restore();
        }
    }
    // Drawn last so that the fill, picture or text cannot cover the frame.
    if (c.border) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), kHairline));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    }
}

} // namespace

// 9 points become 180 twips, which at 1200 dpi scale to 150 dots. The floor of 1 is there because
// Qt rejects a pixel size of zero.
QFont ReportControlFont(const ReportControl& control)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixel sizes in twips, so the one scale of the painter sizes the text too.
    font.setPixelSize(std::max(1, int(std::lround(control.fontSize * 20.0))));
    font.setBold(control.style == 1);
    return font;
}

void PaintReportPage(QPainter& painter, const ReportDocument& document, int page)
{
    if (page < 0 || page >= document.pageCount())
        return;
    PictureCache pictures;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PrintedSection& s : document.pages[size_t(page)].sections)
        for (const ReportControl& c : s.controls)
            paintControl(painter, c, s.top, document.page.leftMargin, pictures);
    painter.restore();
}

bool PaintReportPages(QPagedPaintDevice& device, const ReportDocument& document, QString* error)
{
    const QPageSize size(QSizeF(document.page.width / 20.0, document.page.height / 20.0), QPageSize::Point,
                         QString(), QPageSize::ExactMatch);
    // No device margins: section tops count from the paper's edge and the left margin is added in
    // painting.
    device.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("the output device cannot be painted on");
        return false;
    }
    const double sx = device.logicalDpiX() / kTwipsPerInch;
    const double sy = device.logicalDpiY() / kTwipsPerInch;
    for (int i = 0; i < document.pageCount(); ++i) {
        // The device starts with its first page open, so new ones are begun only between pages.
        if (i > 0 && !device.newPage()) {
            if (error)
                *error = QStringLiteral("a new page could not be started");
            painter.end();
            return false;
        }
        // Without the save and restore the scale would multiply again on each page.
        painter.save();
        painter.scale(sx, sy);
        PaintReportPage(painter, document, i);
        painter.restore();
    }
    return painter.end();
}

bool WriteReportPdf(const ReportDocument& document, const QString& path, QString* error)
{
    {
        QPdfWriter writer(path);
        writer.setResolution(1200);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("VozedadUZ"));
        if (!PaintReportPages(writer, document, error))
            return false;
    }
    // Checked after the block above, where the writer's destruction has closed the file.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        if (error)
            *error = QStringLiteral("the file %1 could not be written").arg(path);
        return false;
    }
    return true;
}

QImage RenderReportPage(const ReportDocument& document, int page, double dpi)
{
    // A4 at 96 dpi gives 794 x 1123 pixels. A page number out of range leaves the image white.
    const QSize size(int(std::lround(document.page.width * dpi / kTwipsPerInch)),
                     int(std::lround(document.page.height * dpi / kTwipsPerInch)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QPainter painter(&image);
    painter.scale(dpi / kTwipsPerInch, dpi / kTwipsPerInch);
    PaintReportPage(painter, document, page);
    painter.end();
    return image;
}

} // namespace vz
