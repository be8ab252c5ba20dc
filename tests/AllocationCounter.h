#pragma once

#include <cstddef>

// Counts the heap allocations (every form of operator new) that the calling
// thread makes while an instance is alive. The test binary replaces the global
// allocation functions to do this; outside a counter they only pass through.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    std::size_t getCount() const noexcept;

private:
    std::size_t countAtStart;
};
