#include "platform/heap.hpp"

#include <cstddef>  // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap {

void keep_freed_memory() {
#if defined(__GLIBC__)
  // Up to 64 MiB free at the top of the heap stay mapped. Fixing the trim
  // threshold stops glibc from moving the mmap threshold by itself, so it is
  // set to the highest value glibc would move it to.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace heap
