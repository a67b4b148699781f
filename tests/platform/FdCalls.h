#pragma once

// The read and write calls a test program makes on its file descriptors, counted per descriptor.
// FdCalls.cpp defines read, write, readv, writev, eventfd_read and eventfd_write in the test
// program itself, so that every call of them, from the program's code and from the libraries it
// loads (Qt's serial port and event dispatcher, GLib's wake-ups), goes through a counter before
// it goes on to the C library (or to the sanitizer's interceptor in front of it). Only a program
// that lists FdCalls.cpp among its own sources has the counter.

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace vz::test {

struct FdCall {
    int fd;
    bool write;
    QString what;  // "write /dev/pts/3", "read anon_inode:[eventfd]"

    bool operator==(const FdCall& o) const { return fd == o.fd && write == o.write; }
};

// Records, from its construction on, the calls of every thread on the descriptors that were open
// when it was made: those are the lines and the event dispatcher's wake-up descriptor. A
// descriptor opened and closed in between is neither (the sanitizer runtime's probe pipes, a file
// the test reads), and its calls are left out. One recorder at a time.
class FdCallRecorder {
public:
    FdCallRecorder();
    ~FdCallRecorder();
    FdCallRecorder(const FdCallRecorder&) = delete;
    FdCallRecorder& operator=(const FdCallRecorder&) = delete;

    // In the order they were made, so far (the first few thousand).
    std::vector<FdCall> calls() const;
};

// The descriptors open now, for finding the one an object opened, and what one of them is
// ("/dev/pts/3", "anon_inode:[eventfd]"; empty when it is not open).
std::vector<int> openDescriptors();
QString descriptorTarget(int fd);

// "write /dev/pts/3, read anon_inode:[eventfd]", or "none".
std::string describe(const std::vector<FdCall>& calls);

// How a failed comparison shows a call: "write fd 7".
void PrintTo(const FdCall& call, std::ostream* os);

}  // namespace vz::test
