// How the C library's allocator returns freed memory to the system.
#pragma once

namespace heap {

// Keeps freed memory in the process for reuse instead of handing it back at
// once. The software GL driver allocates and frees several megabytes of
// vertex data for every batch it draws; given back each time, every frame
// pays for mapping and zeroing those pages again. Where the C library offers
// no such setting this does nothing.
void keep_freed_memory();

}  // namespace heap
