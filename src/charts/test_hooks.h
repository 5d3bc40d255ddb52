// Hooks for the tests of the charts: allocation failures and a fixed
// start of the net. Only the tests set them.
#pragma once

#include <cstdint>

namespace zov {

// After n more successful image allocations every further one fails; a
// negative n (the default) never fails.
void SetChartImageAllocationLimit(long n);

// The next Point & Figure grid allocation fails (false: it does not).
void FailNextPnfGridAllocation(bool fail = true);

// A seed >= 0 replaces the system time in SeedNetRandom(); a negative one
// (the default) gives the time back.
void FixNetSeed(std::int64_t seed);

}  // namespace zov
