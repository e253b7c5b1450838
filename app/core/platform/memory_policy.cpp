#include "platform/memory_policy.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrane {

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    // Setting it at all also stops glibc from moving it; 1 MiB keeps small, short-lived blocks in
    // the heap, where reuse is cheap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

} // namespace veltrane
