// The exit leak check of the sanitizer build over a dynamic TLS block placed 16 bytes past a page
// boundary, where the closing tests' leak check crashed now and then ("Tracer caught signal 11").
// The sanitizer runtime, when it records such blocks (intercept_tls_get_addr), reads the 16 bytes
// before a block so placed as the header of an older C library's block: they are its own chunk
// header, and the leak check at the exit scans a range that starts at a small number (the chunk's
// allocation stack id) and crashes. Which block lands there depends on the whole run's allocations;
// here it is placed on purpose. With scripts/sanitizer-env.sh's options the process ends with 0.
//
// exit_with_dynamic_tls_block LIBRARY: LIBRARY is dynamic_tls_block's module.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// No quarantine: a freed chunk goes straight back to this thread's cache, so that the next
// allocation of its size is the chunk freed (AddressSanitizer reads this before the environment's
// options).
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

constexpr std::uintptr_t kPage = 4096;
// The size of the header (two words) the C library's versions 2.19 to 2.24 put in front of a TLS
// block: the runtime takes a block that starts this far past a page for one with that header.
constexpr std::uintptr_t kOldHeaderOffset = 16;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto touch = reinterpret_cast<unsigned long (*)()>(dlsym(library, "vz_touch_dynamic_tls"));
    if (!touch) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    // Chunks of the block's size until one starts 16 bytes past a page; that one is freed, and the
    // C library's malloc for this thread's block takes it.
    std::vector<void*> kept;
    kept.reserve(kPage);
    void* place = nullptr;
    while (kept.size() < kPage) {
        void* chunk = std::malloc(sizeof(unsigned long));
        if (reinterpret_cast<std::uintptr_t>(chunk) % kPage == kOldHeaderOffset) {
            place = chunk;
            break;
        }
        kept.push_back(chunk);
    }
    // Kept as a number: the chunk is freed before the block takes it.
    const auto placed = reinterpret_cast<std::uintptr_t>(place);
    std::free(place);
    touch();
    void* block = nullptr;
    dlinfo(library, RTLD_DI_TLS_DATA, &block);
    for (void* chunk : kept)
        std::free(chunk);
    if (placed == 0 || reinterpret_cast<std::uintptr_t>(block) != placed) {
        std::fprintf(stderr, "the TLS block is at %p, not at %#jx (16 bytes past a page): the fault is not set up\n",
                     block, static_cast<std::uintmax_t>(placed));
        return 3;
    }
    std::printf("TLS block at %p, 16 bytes past a page; the leak check runs at the exit\n", block);
    return 0;
}
