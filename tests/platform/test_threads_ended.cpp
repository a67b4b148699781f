// The wait at the process's end for the other threads: it returns once a thread that Qt joined
// has gone from the process, not merely been joined, and gives up at its limit on a thread that
// runs on.

#include "platform/system/ThreadsEnded.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ThreadsEnded, WaitsForAJoinedThreadToGoAndGivesUpOnOneThatRunsOn)
{
    // The idle threads of the thread pool, which earlier tests of this process may have used.
    QThreadPool::globalInstance()->waitForDone();
    if (!vz::AwaitOtherThreadsEnded(2000))  // run with others in one process (scripts/test.sh)
        GTEST_SKIP() << "threads of earlier tests run on (the network proxy's lookup)";
    ASSERT_EQ(vz::ThreadsRunning(), 1);

    QSemaphore release;
    std::unique_ptr<QThread> thread(QThread::create([&release] { release.acquire(); }));
    thread->start();
    EXPECT_FALSE(vz::AwaitOtherThreadsEnded(50));
    EXPECT_EQ(vz::ThreadsRunning(), 2);

    release.release();
    ASSERT_TRUE(thread->wait(5000));
    EXPECT_TRUE(vz::AwaitOtherThreadsEnded(5000));
    EXPECT_EQ(vz::ThreadsRunning(), 1);
}

}  // namespace
