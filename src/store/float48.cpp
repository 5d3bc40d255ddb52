/*
 * Converts between doubles and the six-byte Float48 layout. Round48 rounds a magnitude to a 40-bit
 * significand and a biased exponent, EncodeFloat48 packs that with the sign, and DecodeFloat48
 * rebuilds the double. RoundToFloat48 chains the two so arithmetic can keep stored precision.
 */
#include "store/float48.h"

#include <cmath>

namespace zov {
namespace {

constexpr std::uint64_t kHidden = std::uint64_t{1} << 39;

// Rounds |v| to 40 significant bits (half to even). Result 0 with the
// exponent byte and fraction, or kFloat48Overflow.
int Round48(double v, int& exponent, std::uint64_t& fraction) {
  if (std::isnan(v) || std::isinf(v)) return kFloat48Overflow;
  double a = std::fabs(v);
  if (a == 0.0) {
    exponent = 0;
    fraction = 0;
    return 0;
  }
  int x = 0;
  double m = std::frexp(a, &x);  // a = m * 2^x, m in [0.5, 1)
  // Example: 1.0 gives m = 0.5 and x = 1, so t = 2^39 exactly, mant = kHidden, e = 129 and the
  // stored fraction is 0.
  double t = std::ldexp(m, 40);  // [2^39, 2^40), exact
  double q = std::floor(t);
  double r = t - q;              // exact
  auto mant = static_cast<std::uint64_t>(q);
  if (r > 0.5 || (r == 0.5 && (mant & 1))) ++mant;
  int e = x + 128;  // a = 1.f * 2^(x-1), biased by 129
  // Rounding up from just below 2^40 carries out of 40 bits, so the significand becomes 2^39 and
  // the exponent grows by one; that larger exponent may then overflow below.
  if (mant == (kHidden << 1)) {
    mant = kHidden;
    ++e;
  }
  if (e < 1) {  // below the smallest magnitude
    exponent = 0;
    fraction = 0;
    return 0;
  }
  if (e > 255) return kFloat48Overflow;
  exponent = e;
  fraction = mant - kHidden;
  return 0;
}

}  // namespace

int EncodeFloat48(double v, Float48& out) {
  int e = 0;
  std::uint64_t f = 0;
  int rc = Round48(v, e, f);
  if (rc != 0) return rc;
  Float48 r;
  if (e != 0) {
    r.Bytes[0] = static_cast<std::uint8_t>(e);
    for (int i = 1; i <= 5; ++i) r.Bytes[i] = static_cast<std::uint8_t>((f >> (8 * (i - 1))) & 0xFF);
    // The fraction is below 2^39, so bit 7 of byte 5 is free for the sign. A zero value keeps all
    // six bytes 0, negative or not.
    if (std::signbit(v)) r.Bytes[5] |= 0x80;
  }
  out = r;
  return 0;
}

double DecodeFloat48(const Float48& f) {
  int e = f.Bytes[0];
  if (e == 0) return 0.0;
  std::uint64_t frac = 0;
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | (i == 5 ? (f.Bytes[i] & 0x7F) : f.Bytes[i]);
  // (2^39 + f) * 2^(e-168) equals (1 + f/2^39) * 2^(e-129).
  double v = std::ldexp(static_cast<double>(kHidden + frac), e - 129 - 39);
  return (f.Bytes[5] & 0x80) ? -v : v;
}

double Float48::ToDouble() const { return DecodeFloat48(*this); }

std::optional<Float48> ToFloat48(double v) {
  Float48 f;
  if (EncodeFloat48(v, f) != 0) return std::nullopt;
  return f;
}

double RoundToFloat48(double v) {
  if (std::isnan(v)) return v;
  Float48 f;
  if (EncodeFloat48(v, f) != 0) return std::copysign(HUGE_VAL, v);
  return DecodeFloat48(f);
}

}  // namespace zov
