// Build tool: draws the editions' pictures (logos and title pictures) into a
// folder, one PNG per picture name, at the size the windows give it. The
// pictures are our own: the edition's maker and caption on a plain ground.
// It also draws the vessel window's shape buttons and shape pictures (JPEG).
//
//   vz_makepictures <output folder>

#include "shell/Editions.h"
#include "shell/Twips.h"
#include "flowmeter/FlowShapePictures.h"
#include "tables/VesselPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>
#include <QTextStream>

namespace {

QColor editionColour(int edition)
{
    return QColor::fromHsv((edition * 47 + 200) % 360, 150, 150);
}

// A size for a picture the windows only give in part (or show "sized to the picture").
QSize pictureSize(const vz::PictureUse& use)
{
    int w = use.widthTw;
    int h = use.heightTw;
    if (w <= 0 && h <= 0) {
        w = 3000;
        h = 1000;
    } else if (w <= 0) {
        w = h * 2;
    } else if (h <= 0) {
        h = std::max(w / 3, 400);
    }
    return {std::max(vz::TwipsToPx(w), 16), std::max(vz::TwipsToPx(h), 16)};
}

// scale > 1 draws the same picture with that many pixels per screen pixel (the report logos,
// which are printed and zoomed in the preview and must stay sharp there).
QImage draw(const vz::PictureUse& use, int scale = 1)
{
    const vz::EditionSpec e = vz::editionSpec(use.edition);
    const QSize size = pictureSize(use);
    QImage image(size * scale, QImage::Format_ARGB32);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor base = editionColour(use.edition);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, base.lighter(150));
    ground.setColorAt(1, base);
    p.fillRect(image.rect(), ground);
    p.setPen(QPen(base.darker(180), 2));
    p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));

    // A round mark on the left, the names beside it.
    const int mark = std::min(size.height() - 8, size.width() / 4);
    p.setBrush(Qt::white);
    p.setPen(QPen(base.darker(200), 2));
    p.drawEllipse(QRectF(5, (size.height() - mark) / 2.0, mark, mark));
    QFont markFont(QStringLiteral("DejaVu Sans"));
    markFont.setBold(true);
    markFont.setPixelSize(std::max(mark / 2, 6));
    p.setFont(markFont);
    p.setPen(base.darker(200));
    p.drawText(QRectF(5, (size.height() - mark) / 2.0, mark, mark), Qt::AlignCenter, e.makerName.left(1));

    const QRectF textArea(mark + 12, 2, size.width() - mark - 16, size.height() - 4);
    QFont nameFont(QStringLiteral("DejaVu Sans"));
    nameFont.setBold(true);
    const bool twoLines = size.height() >= 60;
    nameFont.setPixelSize(std::max(int(size.height() * (twoLines ? 0.28 : 0.5)), 7));
    p.setFont(nameFont);
    p.setPen(Qt::white);
    const QString title = twoLines ? e.makerName + QLatin1Char('\n') + e.captionBase
                                   : e.makerName + QStringLiteral("  ") + e.captionBase;
    p.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, title);
    p.end();
    return image;
}

// A vessel picture: white ground, the vessel in dark blue, measures in grey, the levels dashed,
// the names on a white patch so that lines never cross them.
QImage drawVessel(const vz::tables::VesselPicture& picture)
{
    QImage image(picture.size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool small = picture.size.width() < 100;
    p.setPen(QPen(QColor(0x00, 0x00, 0x80), small ? 1.5 : 2.5));
    for (const auto& line : picture.outlines)
        p.drawPolyline(line.data(), int(line.size()));
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    for (const QLineF& l : picture.measures) {
        p.drawLine(l);
        // End marks across the line.
        const QLineF n = l.normalVector().unitVector();
        const QPointF d = (n.p2() - n.p1()) * 4;
        p.drawLine(l.p1() - d, l.p1() + d);
        p.drawLine(l.p2() - d, l.p2() + d);
    }
    p.setPen(QPen(QColor(0x00, 0x80, 0x00), 1.5, Qt::DashLine));
    for (const QLineF& l : picture.levels)
        p.drawLine(l);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    for (const vz::tables::PictureLabel& label : picture.labels) {
        QRectF box = metrics.boundingRect(label.text).adjusted(-2, -1, 2, 1);
        box.moveCenter(label.at);
        p.fillRect(box, Qt::white);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, label.text);
    }
    p.end();
    return image;
}

// The probe logger's show and hide images: a chevron pointing down (show more) or up (hide),
// drawn at 8 times the 19 pixels the window gives them, so that it stays sharp when scaled.
QImage drawLoggerImage(bool show)
{
    constexpr int size = 19 * 8;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 8));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRoundedRect(QRectF(6, 6, size - 12, size - 12), 20, 20);
    p.setPen(QPen(QColor(0x00, 0x00, 0x80), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double mid = size / 2.0;
    for (const double offset : {-22.0, 22.0}) {
        const double tip = mid + (show ? 18 : -18) + offset;
        const double base = mid + (show ? -18 : 18) + offset;
        const QPointF chevron[] = {{mid - 40, base}, {mid, tip}, {mid + 40, base}};
        p.drawPolyline(chevron, 3);
    }
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: vz_makepictures <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }
    QSet<QString> reportLogos;
    for (int code = 0; code < vz::kEditionCount; ++code)
        reportLogos.insert(vz::editionSpec(code).reportLogo);
    for (const vz::PictureUse& use : vz::AllEditionPictures()) {
        const QString path = out.filePath(use.file);
        if (!draw(use).save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
        // A report logo also at 8 times the pixels ("name@8x.png", about 770 dots per inch on
        // paper), which the report engine draws in its place.
        if (reportLogos.contains(use.file)) {
            const QString fine = out.filePath(QFileInfo(use.file).completeBaseName() + QStringLiteral("@8x.png"));
            if (!draw(use, 8).save(fine, "PNG")) {
                err << "cannot write " << fine << "\n";
                return 1;
            }
        }
    }
    for (const bool show : {true, false}) {
        const QString path = out.filePath(show ? QStringLiteral("LoggerShow.png") : QStringLiteral("LoggerHide.png"));
        if (!drawLoggerImage(show).save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    for (const int16_t shape : vz::tables::PictureShapes()) {
        const QList<QPair<QString, vz::tables::VesselPicture>> pictures{
            {vz::tables::ButtonPictureFile(shape), vz::tables::ButtonPicture(shape)},
            {vz::tables::ShapePictureFile(shape), vz::tables::ShapePicture(shape)}};
        for (const auto& [file, picture] : pictures) {
            const QString path = out.filePath(file);
            if (!drawVessel(picture).save(path, "JPG", 95)) {
                err << "cannot write " << path << "\n";
                return 1;
            }
        }
    }
    // The flow table window's element pictures.
    for (const int16_t shape : vz::FlowPictureShapes()) {
        const QString path = out.filePath(QStringLiteral("FlowShape_%1.jpg").arg(shape));
        if (!drawVessel(vz::FlowShapePicture(shape)).save(path, "JPG", 95)) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
