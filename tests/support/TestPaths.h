#pragma once

#include <QFileInfo>
#include <QString>

// The folders and files the build names to the tests (VZ_TEST_DATA_DIR, VZ_FIRMWARE_DATA and the
// like) are given relative to the folder of the test program (tests/CMakeLists.txt makes them so):
// the compiled tests then do not name the checkout's folder, and a checkout elsewhere on the
// machine takes them from the compiler cache. This makes one of them a full path.
inline QString vzTestPath(const char *fromProgramFolder)
{
    static const QString programFolder =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return programFolder + QLatin1Char('/') + QString::fromUtf8(fromProgramFolder);
}
