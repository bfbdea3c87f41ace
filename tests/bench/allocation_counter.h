// Counts every allocation of the benchmark program that links
// allocation_counter.cpp (it replaces operator new), so that a benchmark can
// report the allocations a frame makes.
#pragma once

namespace vistrada::bench {

// Allocations since the program started.
long AllocationCount();

}  // namespace vistrada::bench
