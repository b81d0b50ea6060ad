#pragma once
// Counts the heap allocations of the whole process (malloc, calloc and
// realloc, which operator new goes through too), bundles loaded with dlopen
// included: the benchmark binary that links AllocationCounter.cpp replaces
// the C library's allocator entry points with counting ones.

#include <cstdint>

namespace bench_support {

// Allocations since the process started.
uint64_t AllocationCount();

}  // namespace bench_support
