// A LineLabel measures and paints its line as a QLabel with the same set-up does: the same size
// from adjustSize and the same pixels on its parent, for the read-outs' texts and fonts with a
// style sheet's colour on a picture, and for the texts and set-ups it leaves to QLabel.

#include "platform/windows/LineLabel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vz;

namespace {

struct Case {
    const char* what;
    QString text;
    double points;
    bool bold;
    const char* colour;
    bool enabled = true;
    int margin = 0;
};

// The parent as it shows the label (its pixels where the label lies and around it).
QImage shown(QWidget& parent)
{
    QCoreApplication::processEvents();
    return parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(LineLabel, SizesAndPaintsAsAQLabelWithTheSameTextFontAndStyleSheet)
{
    const Case cases[] = {
        {"a read-out, bold", QStringLiteral("Level 1: 12.345mA 52.16% 4.321m"), 8, true, "#ffffff"},
        {"a read-out in tank mode", QStringLiteral("Level 1: 4.000mA 0.00% 0m"), 7.8, false, "#ffffff"},
        {"the volume's read-out", QStringLiteral("  Level 1:                   52.16% 4.321m"), 8, true, "#c0c0c0"},
        {"the second channel's", QStringLiteral("Level 2: 19.999mA 99.99% 11.5ft"), 8, true, "#ffff00"},
        {"digits alone, laid out from their glyphs", QStringLiteral("12.345 0.6"), 8, true, "#ffffff"},
        {"letters a font kerns or joins", QStringLiteral("AVA To. ffi Wa"), 8, true, "#ffffff"},
        {"a larger font", QStringLiteral("Level 1: 7.5mA"), 12, false, "#00ff00"},
        {"none", QString(), 8, true, "#ffffff"},
        {"other than ASCII", QString::fromUtf8("F\xc3\xbcllstand 1,5 m \xe2\x80\x93 ok"), 8, true, "#ffffff"},
        {"right to left", QString::fromUtf8("\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9 1"), 8, true, "#ffffff"},
        {"a disabled label", QStringLiteral("Level 1: 12.345mA"), 8, true, "#ffffff", false},
        {"a margin", QStringLiteral("Level 1: 12.345mA"), 8, true, "#ffffff", true, 3},
    };
    QWidget picture;
    picture.setAutoFillBackground(true);
    QPalette black = picture.palette();
    black.setColor(QPalette::Window, Qt::black);
    picture.setPalette(black);
    picture.resize(420, 40);
    picture.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picture));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineLabel line(&picture);
        QLabel plain(&picture);
        for (QLabel* label : {static_cast<QLabel*>(&line), &plain}) {
            label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(c.colour)));
            QFont f = label->font();
            f.setPointSizeF(c.points);
            f.setBold(c.bold);
            label->setFont(f);
            label->setMargin(c.margin);
            label->setEnabled(c.enabled);
            label->move(7, 9);
            // An earlier text first, as a tick replaces the last one.
            label->setText(QStringLiteral("Level 1: 0.000mA"));
            label->adjustSize();
            label->setText(c.text);
            label->adjustSize();
            label->hide();
        }
        EXPECT_EQ(line.size(), plain.size());
        line.show();
        const QImage byLine = shown(picture);
        line.hide();
        plain.show();
        const QImage byPlain = shown(picture);
        plain.hide();
        EXPECT_EQ(byLine, byPlain);
        // Something was drawn where there is a text.
        EXPECT_EQ(c.text.isEmpty(), byPlain == shown(picture));
    }
}
