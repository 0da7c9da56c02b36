/*
 * Checks, through glibc's own counters, that a large block comes from the heap and stays there
 * after being freed; other allocators skip the test.
 */
#include "platform/heap.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define POMKI_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POMKI_OWN_ALLOCATOR 1
#endif
#endif

TEST(Heap, FreedBlocksStayInTheHeapForReuse) {
#if defined(POMKI_OWN_ALLOCATOR)
  GTEST_SKIP() << "the address sanitizer replaces glibc's allocator";
#elif defined(__GLIBC__)
  heap::keep_freed_memory();
  // 8 MiB is far above glibc's default mmap threshold of 128 KiB, so without the setting the block
  // would be mapped separately and hblkhd would rise.
  constexpr std::size_t kBlock = 8u << 20;
  const std::size_t mapped_before = mallinfo2().hblkhd;
  void* block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, kBlock);
  // Taken from the heap rather than mapped on its own...
  EXPECT_EQ(mallinfo2().hblkhd, mapped_before);
  std::free(block);
  // ...and still there, free, once released.
  EXPECT_GE(mallinfo2().fordblks, kBlock);
#else
  GTEST_SKIP() << "the allocator setting is glibc's";
#endif
}
