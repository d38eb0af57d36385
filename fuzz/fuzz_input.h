// FuzzInput: takes typed values off the front of a fuzzer's input, in the
// order the corpus writer (make_corpus.cc) puts them. Numbers are
// little-endian; anything asked for past the end reads as zero bytes, so
// every input decodes to some case.
#ifndef KORVEN_FUZZ_FUZZ_INPUT_H_
#define KORVEN_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A broken invariant: says which, and aborts, which the fuzzer reports
// as a crash with the input that caused it.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), at_(0) {}

  std::size_t remaining() const { return size_ - at_; }

  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::uint64_t unsignedNumber(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return value;
  }
  std::int16_t int16() { return static_cast<std::int16_t>(unsignedNumber(2)); }
  std::int32_t int32() { return static_cast<std::int32_t>(unsignedNumber(4)); }
  std::int64_t int64() { return static_cast<std::int64_t>(unsignedNumber(8)); }

  // Up to size bytes; fewer when the input runs out.
  std::string bytes(std::size_t size) {
    std::size_t n = size < remaining() ? size : remaining();
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }

  // Exactly size bytes, zero-filled past the end of the input.
  std::string paddedBytes(std::size_t size) {
    std::string out = bytes(size);
    out.resize(size, '\0');
    return out;
  }

  // A length byte, then that many bytes.
  std::string shortText() { return bytes(byte()); }

  // The bytes up to the next NUL (which is consumed) or the end.
  std::string textUntilNul() {
    std::string out;
    while (at_ < size_ && data_[at_] != 0) out += static_cast<char>(data_[at_++]);
    if (at_ < size_) ++at_;
    return out;
  }

  std::string rest() { return bytes(remaining()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_;
};

}  // namespace fuzz

#endif  // KORVEN_FUZZ_FUZZ_INPUT_H_
