#pragma once

#include <cstdint>
#include <cstring>

// Byte reversal for the network-order readers and writers. Floating-point values are swapped as
// their bit patterns, so a swapped value never passes through a float register.
inline uint64_t swap64Bit(uint64_t value) { return __builtin_bswap64(value); }
inline uint16_t swap16Bit(uint16_t value) { return __builtin_bswap16(value); }
inline uint32_t swap32Bit(uint32_t value) { return __builtin_bswap32(value); }

template <typename To, typename From>
inline To bitCast(From value) {
  static_assert(sizeof(To) == sizeof(From), "sizes differ");
  To out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}
