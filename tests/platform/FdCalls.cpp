// The C library's read and write functions, defined in the test program so that the calls of
// every library it loads come here first (the program is searched first when a symbol is bound).
// Each counts the call and passes it on to the next definition: the sanitizer runtime's
// interceptor in the sanitizer build, else the C library's. Compiled on its own (not in a batch
// with other test sources) and without the C library's fortified inline versions of read.
#undef _FORTIFY_SOURCE

#include "FdCalls.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vz::test {

namespace {

constexpr int kMaxFd = 1024;
constexpr int kMaxCalls = 4096;

// What the recorder took at its start: which descriptors were open, and what each was.
struct OpenFile {
    bool open = false;
    dev_t dev = 0;
    ino_t ino = 0;
    QString name;
};
std::array<OpenFile, kMaxFd> openAtStart;

std::atomic<bool> recording{false};
std::atomic<int> nextCall{0};
std::array<std::atomic<int>, kMaxCalls> noted;  // fd * 2 + (1 for a write), -1 until filled

void note(int fd, bool write)
{
    if (!recording.load(std::memory_order_acquire) || fd < 0 || fd >= kMaxFd || !openAtStart[size_t(fd)].open)
        return;
    // The same descriptor number, but another file: one closed and opened again since the start.
    const int savedErrno = errno;
    struct stat st{};
    const bool same = ::fstat(fd, &st) == 0 && st.st_dev == openAtStart[size_t(fd)].dev
                      && st.st_ino == openAtStart[size_t(fd)].ino;
    errno = savedErrno;
    if (!same)
        return;
    const int i = nextCall.fetch_add(1, std::memory_order_relaxed);
    if (i < kMaxCalls)
        noted[size_t(i)].store(fd * 2 + (write ? 1 : 0), std::memory_order_release);
}

void* nextDefinition(const char* name)
{
    void* f = ::dlsym(RTLD_NEXT, name);
    if (!f)
        std::abort();  // nothing to pass the call on to
    return f;
}

}  // namespace

QString descriptorTarget(int fd)
{
    char target[512];
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(path.constData(), target, sizeof target);
    return n > 0 ? QString::fromLocal8Bit(target, qsizetype(n)) : QString();
}

std::vector<int> openDescriptors()
{
    std::vector<int> fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return fds;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0' && fd != ::dirfd(dir))
            fds.push_back(int(fd));
    }
    ::closedir(dir);
    return fds;
}

FdCallRecorder::FdCallRecorder()
{
    if (recording.load())
        std::abort();  // one recorder at a time
    for (OpenFile& f : openAtStart)
        f = OpenFile{};
    for (const int fd : openDescriptors()) {
        struct stat st{};
        if (fd < kMaxFd && ::fstat(fd, &st) == 0)
            openAtStart[size_t(fd)] = OpenFile{true, st.st_dev, st.st_ino, descriptorTarget(fd)};
    }
    for (auto& entry : noted)
        entry.store(-1, std::memory_order_relaxed);
    nextCall.store(0, std::memory_order_relaxed);
    recording.store(true, std::memory_order_release);
}

FdCallRecorder::~FdCallRecorder()
{
    recording.store(false, std::memory_order_release);
}

std::vector<FdCall> FdCallRecorder::calls() const
{
    std::vector<FdCall> calls;
    const int n = std::min(nextCall.load(std::memory_order_relaxed), kMaxCalls);
    for (int i = 0; i < n; ++i) {
        const int entry = noted[size_t(i)].load(std::memory_order_acquire);
        if (entry < 0)
            continue;  // a call on another thread, still being noted
        const int fd = entry / 2;
        const bool write = entry % 2 == 1;
        calls.push_back({fd, write, (write ? QStringLiteral("write ") : QStringLiteral("read ")) + openAtStart[size_t(fd)].name});
    }
    return calls;
}

std::string describe(const std::vector<FdCall>& calls)
{
    QStringList texts;
    for (const FdCall& c : calls)
        texts << c.what;
    return texts.isEmpty() ? std::string("none") : texts.join(QStringLiteral(", ")).toStdString();
}

void PrintTo(const FdCall& call, std::ostream* os)
{
    *os << (call.write ? "write" : "read") << " fd " << call.fd;
}

}  // namespace vz::test

using vz::test::note;
using vz::test::nextDefinition;

extern "C" {

ssize_t read(int fd, void* buf, size_t count)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(nextDefinition("read"));
    note(fd, false);
    return next(fd, buf, count);
}

ssize_t write(int fd, const void* buf, size_t count)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(nextDefinition("write"));
    note(fd, true);
    return next(fd, buf, count);
}

ssize_t readv(int fd, const struct iovec* iov, int iovcnt)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, const struct iovec*, int)>(nextDefinition("readv"));
    note(fd, false);
    return next(fd, iov, iovcnt);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt)
{
    static const auto next = reinterpret_cast<ssize_t (*)(int, const struct iovec*, int)>(nextDefinition("writev"));
    note(fd, true);
    return next(fd, iov, iovcnt);
}

// Qt's own event dispatcher (the one without GLib) wakes itself through these; the C library
// makes their read and write inside itself, where the definitions above do not see them.
int eventfd_read(int fd, eventfd_t* value)
{
    static const auto next = reinterpret_cast<int (*)(int, eventfd_t*)>(nextDefinition("eventfd_read"));
    note(fd, false);
    return next(fd, value);
}

int eventfd_write(int fd, eventfd_t value)
{
    static const auto next = reinterpret_cast<int (*)(int, eventfd_t)>(nextDefinition("eventfd_write"));
    note(fd, true);
    return next(fd, value);
}

}  // extern "C"
