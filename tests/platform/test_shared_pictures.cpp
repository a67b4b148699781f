// Pictures that windows show again and again are loaded once and kept.

#include "platform/windows/SharedPictures.h"

#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;

TEST(SharedPictures, APictureIsLoadedOnceAndKeptAndAMissingOneIsTriedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lamp.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));

    const QPixmap first = SharedPicture(path);
    ASSERT_FALSE(first.isNull());
    // Qt's own pixmap cache would give a file loaded again the same key while it holds it; the
    // kept copy does not depend on it.
    QPixmapCache::clear();
    EXPECT_EQ(SharedPicture(path).cacheKey(), first.cacheKey()) << "the kept copy, not a new one";

    const QString missing = dir.filePath(QStringLiteral("later.png"));
    EXPECT_TRUE(SharedPicture(missing).isNull());
    ASSERT_TRUE(image.save(missing));
    EXPECT_FALSE(SharedPicture(missing).isNull()) << "a file that was missing is tried again";
}
