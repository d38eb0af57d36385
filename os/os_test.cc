#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "os/os.h"

namespace os {
namespace {

// Whether large blocks are mapped on their own, as os.h says: on POSIX,
// unless this is a build with AddressSanitizer.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
constexpr bool kLargeBlocksMapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLargeBlocksMapped = false;
#else
constexpr bool kLargeBlocksMapped = true;
#endif
#else
constexpr bool kLargeBlocksMapped = true;
#endif

// Blocks on either side of the size that gets its own mapping hold every
// byte asked for, apart from each other; a mapped one starts on a 2 MiB
// boundary, where the system can back it with huge pages.
TEST(LargeBlocks, HoldTheirWholeSizeApart) {
  constexpr std::size_t kSizes[] = {0, 1, kLargeBlock - 1, kLargeBlock, 2 * 1024 * 1024, 3 * 1024 * 1024 + 5};
  unsigned char* blocks[std::size(kSizes)];
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    blocks[i] = static_cast<unsigned char*>(allocateLarge(kSizes[i]));
    ASSERT_NE(blocks[i], nullptr) << kSizes[i];
    std::memset(blocks[i], static_cast<int>(i + 1), kSizes[i]);
    if (kLargeBlocksMapped && kSizes[i] >= kLargeBlock) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % (2 * 1024 * 1024), 0u) << kSizes[i];
    }
  }
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    for (std::size_t at : {std::size_t{0}, kSizes[i] / 2, kSizes[i] - 1}) {
      if (at < kSizes[i]) {
        EXPECT_EQ(blocks[i][at], i + 1) << kSizes[i] << " at " << at;
      }
    }
    releaseLarge(blocks[i], kSizes[i]);
  }
  releaseLarge(nullptr, kLargeBlock);
}

}  // namespace
}  // namespace os
