#pragma once

// The main window's register test panel without widgets: Read, Write and ReadByte of any
// registers of the current device by hand, every byte of the replies shown in the output box,
// and the start of the two device test loggers. Progress and results go to status panel 1.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace vz::service {

inline constexpr int kTestRead = 0;
inline constexpr int kTestWrite = 1;
inline constexpr int kTestReadByte = 2;
inline constexpr int kTestVezLog = 3;
inline constexpr int kTestAdcTest = 4;

// Reads go in blocks of at most this many registers.
inline constexpr int kTestBlockRegisters = 126;

class RegisterTestView {
public:
    virtual ~RegisterTestView();
    virtual QString addrText() const = 0;     // txtAddr
    virtual QString countText() const = 0;    // txtNoOfRegs
    virtual QString dataText() const = 0;     // txtData
    virtual void setDataText(const QString& text) = 0;
    virtual QString outputText() const = 0;   // txtData2
    virtual void setOutputText(const QString& text) = 0;
    // The five buttons cmdTest(0) to cmdTest(4) together.
    virtual void setButtonsEnabled(bool enabled) = 0;
    // chkStopLog ("Stop Logging"), read by a running test logger.
    virtual bool stopLogChecked() const { return false; }
    virtual void setStopLogChecked(bool) {}
};

struct TestReadBlock {
    int32_t address = 0;
    int16_t count = 0;
    friend bool operator==(const TestReadBlock&, const TestReadBlock&) = default;
};

// The blocks a read of count registers from address takes (count below 1 reads one).
std::vector<TestReadBlock> PlanTestReadBlocks(int32_t address, int count);

// Every byte of a reply frame as four blanks and its decimal value.
QString RawReplyText(const QByteArray& frame);

// The six column headers put before the first block's entries.
QString TestReadHeader();

// The entries of one block read as words (Read) or byte by byte (ReadByte, block number
// `block` counting from 0); reply is the whole reply frame (unit, function, byte count, data).
QString TestReadWordsText(int32_t address, const QByteArray& reply, int count);
QString TestReadBytesText(int block, const QByteArray& reply, int count);

// cmdTest_Click(index): the common frame and the button's operation.
void RegisterTestClick(RegisterTestView& view, int index);

}  // namespace vz::service
