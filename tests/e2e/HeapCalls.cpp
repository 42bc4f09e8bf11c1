#include "e2e/CallCounts.h"

#include <cerrno>
#include <cstddef>

// Every heap call of the process passes through here, and is counted only while the thread that
// makes it holds a ScopedHeapCallCount (e2e/CallCounts.h). The plug-in's allocator calls reach it because the host
// executable defines (and exports, see CMakeLists.txt) the C allocator, which the dynamic linker then
// binds in front of the C library's for every object loaded later: operator new and delete come too,
// since the C++ library implements them with malloc, aligned_alloc and free through the same binding.
// Under AddressSanitizer or ThreadSanitizer the sanitizer owns the allocator, and its hooks, which see
// every allocation and free, count instead.
namespace
{
thread_local brunolix::test::CallTally tally;

void noteHeapCall (size_t size = 0) noexcept
{
    if (tally.counting)
    {
        ++tally.calls;
        tally.largestRequest = size > tally.largestRequest ? size : tally.largestRequest;
    }
}
} // namespace

#if BRUNOLIX_HEAP_CALLS_FROM_SANITIZER

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void onAllocation (const volatile void*, size_t size) { noteHeapCall (size); }
void onFree (const volatile void*) { noteHeapCall(); }

// A test that sees none of its own heap calls counted shows a hook that did not install.
[[maybe_unused]] const auto hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
} // namespace

#else

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (size_t size) noexcept
{
    noteHeapCall (size);
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size) noexcept
{
    noteHeapCall (count * size);
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* pointer, size_t size) noexcept
{
    noteHeapCall (size);
    return __libc_realloc (pointer, size);
}

extern "C" void free (void* pointer) noexcept
{
    if (pointer != nullptr)
        noteHeapCall();

    __libc_free (pointer);
}

extern "C" void* memalign (size_t alignment, size_t size) noexcept
{
    noteHeapCall (size);
    return __libc_memalign (alignment, size);
}

extern "C" void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteHeapCall (size);
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    noteHeapCall (size);

    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    auto* pointer = __libc_memalign (alignment, size);

    if (pointer == nullptr)
        return ENOMEM;

    *result = pointer;
    return 0;
}

#endif

namespace brunolix::test
{
CallTally& heapCallTally() noexcept { return tally; }
} // namespace brunolix::test
