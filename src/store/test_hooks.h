// Hooks for the tests of the store: faults the program meets only when
// memory runs out. Only the tests set them.
#pragma once

namespace zov {

// After `n` more successful node allocations every further one fails; a
// negative n (the default) never fails.
void SetNodeAllocationLimit(long n);

}  // namespace zov
