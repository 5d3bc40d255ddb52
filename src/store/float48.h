// The six-byte real of the data files and the counted text fields of every
// file record. Both are plain byte layouts (alignment 1) so records built
// from them have no padding and can be written as they are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/result_codes.h"

namespace zov {

// Byte 0: biased exponent e (value 0 when e == 0). Bytes 1..5: 39 fraction
// bits, least significant byte first; bit 7 of byte 5 is the sign.
// Value = (-1)^s * 2^(e-129) * (1 + f / 2^39).
struct Float48 {
  std::uint8_t Bytes[6] = {0, 0, 0, 0, 0, 0};

  double ToDouble() const;
  bool IsZero() const { return Bytes[0] == 0; }
  friend bool operator==(const Float48& a, const Float48& b) {
    return std::memcmp(a.Bytes, b.Bytes, 6) == 0;
  }
};
static_assert(sizeof(Float48) == 6 && alignof(Float48) == 1);

// Largest and smallest stored magnitudes: 2^126 * (2 - 2^-39) and 2^-128.
inline constexpr double kFloat48Max = 1.7014118346015974e38;
inline constexpr double kFloat48MinPositive = 2.938735877055719e-39;

// The nearest Float48 of v (ties round to an even fraction). Magnitudes
// below the smallest become 0 (negative zero is stored as 0). Result 0, or
// kFloat48Overflow when the rounded magnitude exceeds kFloat48Max or v is
// NaN; `out` is then left unchanged.
[[nodiscard]] int EncodeFloat48(double v, Float48& out);
double DecodeFloat48(const Float48& f);
// The encoded value, or nothing when it cannot be stored.
std::optional<Float48> ToFloat48(double v);

// v rounded to the nearest Float48 value, as a double: what a stored copy
// of v reads back as. Too large gives +-infinity (which EncodeFloat48
// refuses), too small gives 0.
double RoundToFloat48(double v);

// Arithmetic whose every result is rounded to Float48, as the averages of
// the price files are computed.
inline double Float48Add(double a, double b) { return RoundToFloat48(a + b); }
inline double Float48Sub(double a, double b) { return RoundToFloat48(a - b); }
inline double Float48Mul(double a, double b) { return RoundToFloat48(a * b); }
inline double Float48Div(double a, double b) { return RoundToFloat48(a / b); }

// A length byte and `Cap` character bytes. Characters beyond the length
// carry no meaning. A length byte above the capacity (damaged file) reads
// as the capacity.
template <std::size_t Cap>
struct CountedString {
  static_assert(Cap >= 1 && Cap <= 255);
  static constexpr std::size_t kCapacity = Cap;
  std::uint8_t Length = 0;
  char Chars[Cap] = {};

  std::size_t size() const { return std::min<std::size_t>(Length, Cap); }
  bool empty() const { return size() == 0; }
  std::string_view View() const { return std::string_view(Chars, size()); }
  std::string Str() const { return std::string(View()); }
  operator std::string_view() const { return View(); }
  // Takes at most Cap characters of s; unused characters are zeroed. An
  // empty view may carry no pointer at all, so nothing is copied then.
  void Set(std::string_view s) {
    std::size_t n = std::min(s.size(), Cap);
    if (n > 0) std::memcpy(Chars, s.data(), n);
    std::memset(Chars + n, 0, Cap - n);
    Length = static_cast<std::uint8_t>(n);
  }
  CountedString& operator=(std::string_view s) {
    Set(s);
    return *this;
  }
};

// Little-endian signed 16-bit field inside a record.
struct Int16LE {
  std::uint8_t Bytes[2] = {0, 0};
  std::int16_t Get() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8)));
  }
  void Set(std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    Bytes[0] = static_cast<std::uint8_t>(u & 0xFF);
    Bytes[1] = static_cast<std::uint8_t>(u >> 8);
  }
};
static_assert(sizeof(Int16LE) == 2 && alignof(Int16LE) == 1);

}  // namespace zov
