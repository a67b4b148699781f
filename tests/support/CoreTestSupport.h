#pragma once

// Small helpers of the register-engine tests: hex texts of frames, and a fixture that starts
// every test from the program's start state with a recording status bar.

#include "Installed.h"
#include "core/CoreState.h"
#include "core/ShellState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vz::test {

// "01 03 00 00" -> bytes.
inline QByteArray bytes(const QString& hexText)
{
    return QByteArray::fromHex(hexText.toLatin1());
}

// bytes -> "01 03 00 00".
inline QString hex(const QByteArray& data)
{
    return QString::fromLatin1(data.toHex(' ')).toUpper();
}

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture()
    {
        CoreState::reset();
        ShellState::reset();
    }
    ~CoreFixture() override
    {
        CoreState::reset();
        ShellState::reset();
    }

    ScopedStatus status;
};

}  // namespace vz::test
