#include "platform/system/ThreadsEnded.h"

// Plain C library calls only: the wait at exit runs after Qt's static objects have gone.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace vz {

namespace {

constexpr int kExitLimitMs = 5000;

// Calls `each` with the id of every thread of the process (Linux lists them as the folders of
// /proc/self/task); false when the system does not list them.
template <typename Each>
bool ForEachThread(Each each)
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.')
            each(entry->d_name);
    }
    closedir(tasks);
    return true;
}

std::string ThreadName(const char* id)
{
    const std::string path = std::string("/proc/self/task/") + id + "/comm";
    std::string name;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, f))
            name = line;
        std::fclose(f);
    }
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

void AwaitAtExit()
{
    if (AwaitOtherThreadsEnded(kExitLimitMs))
        return;
    const std::string self = std::to_string(gettid());
    ForEachThread([&self](const char* id) {
        if (self != id)
            std::fprintf(stderr, "thread %s (%s) still running at the exit\n", id, ThreadName(id).c_str());
    });
}

}  // namespace

int ThreadsRunning()
{
    int count = 0;
    if (!ForEachThread([&count](const char*) { ++count; }))
        return 1;
    return count;
}

bool AwaitOtherThreadsEnded(int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // No event loop runs at the exit: a short sleep between looks is all there is to wait with.
    while (ThreadsRunning() > 1) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void AwaitOtherThreadsEndedAtExit()
{
    std::atexit(AwaitAtExit);
}

}  // namespace vz
