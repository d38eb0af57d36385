// Little-endian numbers in byte images, as the data files store them: a
// number is put together from its bytes, never read by casting a struct
// over them.
#ifndef KORVEN_SUPPORT_LITTLE_ENDIAN_H_
#define KORVEN_SUPPORT_LITTLE_ENDIAN_H_

#include <bit>
#include <cstdint>
#include <cstring>

namespace support {

// The signed 32-bit number in the four bytes at bytes, and back.
inline std::int32_t loadInt32(const unsigned char* bytes) {
  std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                        static_cast<std::uint32_t>(bytes[2]) << 16 |
                        static_cast<std::uint32_t>(bytes[3]) << 24;
  return static_cast<std::int32_t>(value);
}
inline void storeInt32(unsigned char* bytes, std::int32_t value) {
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// The unsigned 64-bit number in the eight bytes at bytes, and back.
inline std::uint64_t loadUint64(const unsigned char* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}
inline void storeUint64(unsigned char* bytes, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace support

#endif  // KORVEN_SUPPORT_LITTLE_ENDIAN_H_
