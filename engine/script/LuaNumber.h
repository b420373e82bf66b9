// Conversion of Lua numbers (doubles) to native numeric types without undefined casts:
// integers go through a clamped 64-bit value (NaN becomes 0) and are then truncated to the type,
// floats are clamped to the float range.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace kvlua {

inline int64_t clampToInt64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}

template <typename T>
T numberCast(double v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v != 0.0;
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (sizeof(T) < sizeof(double)) {
      if (v > FLT_MAX && !std::isinf(v)) return FLT_MAX;
      if (v < -FLT_MAX && !std::isinf(v)) return -FLT_MAX;
    }
    return static_cast<T>(v);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(clampToInt64(v)));
  } else {
    static_assert(std::is_integral_v<T>, "numberCast needs a numeric type");
    // Out-of-range values wrap like the truncating conversions scripts were written against.
    return static_cast<T>(static_cast<uint64_t>(clampToInt64(v)));
  }
}

// Clamps to the signed 32-bit range (handler results, counts).
inline int clampToInt(double v) {
  int64_t i = clampToInt64(v);
  if (i > INT32_MAX) return INT32_MAX;
  if (i < INT32_MIN) return INT32_MIN;
  return static_cast<int>(i);
}

}  // namespace kvlua
