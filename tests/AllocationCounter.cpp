/*
 * Replaces every global operator new and delete so that tests can count heap allocations on one
 * thread. Each new form goes through allocate or allocateAligned. These add to a thread-local
 * tally while at least one ScopedAllocationCounter on that thread is alive, and the throwing forms
 * turn a null result into std::bad_alloc. A counter records the tally when built and getCount
 * returns the growth since then, so nested counters each see their own span. Every delete form
 * releases with std::free, which pairs with both malloc and aligned_alloc.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Per thread, so that allocations of other threads never show up in a count.
thread_local int armedCounters = 0;
// The tally is never reset: each counter subtracts its own starting value.
thread_local std::size_t allocationsWhileArmed = 0;

void* allocate (std::size_t size)
{
    if (armedCounters > 0)
        ++allocationsWhileArmed;

    // malloc(0) may return null, which the throwing forms would report as failure, so a zero-byte
    // request asks for one byte.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armedCounters > 0)
        ++allocationsWhileArmed;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment. Example: 10 bytes at
    // alignment 16 gives (10 + 15) / 16 * 16 = 16, and 0 bytes also becomes 16.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    return std::aligned_alloc (align, rounded);
}

void* allocateOrThrow (std::size_t size)
{
    if (auto* memory = allocate (size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (auto* memory = allocateAligned (size, alignment))
        return memory;

    throw std::bad_alloc();
}
} // namespace

// Records the tally before arming. An outer counter already armed keeps adding to the same tally,
// which is why counts are differences.
ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : countAtStart (allocationsWhileArmed)
{
    ++armedCounters;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    // Disarms only this counter's share, so counting continues while an outer counter lives.
    --armedCounters;
}

std::size_t ScopedAllocationCounter::getCount() const noexcept
{
    // Example: a tally of 5 at construction and 8 now gives 3.
    return allocationsWhileArmed - countAtStart;
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateAligned (size, alignment); }

// The sized and aligned forms ignore their extra arguments, because free needs only the pointer.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free (memory); }
