#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "store/float48.h"

namespace zov {
namespace {

struct Case {
  double value;
  unsigned char bytes[6];
};

// Bytes as the data files hold them.
const Case kCases[] = {
    {0.0, {0x00, 0, 0, 0, 0, 0}},
    {1.0, {0x81, 0, 0, 0, 0, 0}},
    {-1.0, {0x81, 0, 0, 0, 0, 0x80}},
    {0.5, {0x80, 0, 0, 0, 0, 0}},
    {3.0, {0x82, 0, 0, 0, 0, 0x40}},
    {2.5, {0x82, 0, 0, 0, 0, 0x20}},
    {0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {0.025, {0x7B, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
    {123.45, {0x87, 0x66, 0x66, 0x66, 0xE6, 0x76}},
    {9999999.99, {0x98, 0x71, 0xFD, 0x7F, 0x96, 0x18}},
    {9e10, {0xA5, 0x00, 0x20, 0x58, 0xA3, 0x27}},
};

TEST(Float48, EncodesToTheFileBytes) {
  for (const Case& c : kCases) {
    Float48 f;
    ASSERT_EQ(EncodeFloat48(c.value, f), 0) << c.value;
    EXPECT_EQ(std::memcmp(f.Bytes, c.bytes, 6), 0) << c.value;
    Float48 g;
    std::memcpy(g.Bytes, c.bytes, 6);
    EXPECT_EQ(g.ToDouble(), RoundToFloat48(c.value)) << c.value;
    EXPECT_NEAR(g.ToDouble(), c.value, std::fabs(c.value) * 1e-11) << c.value;
  }
}

TEST(Float48, RoundsToNearestWithTiesToEven) {
  const double ulp = std::ldexp(1.0, -39);  // spacing in [1, 2)
  // Exactly half an ulp above 1: tie, 1's fraction is even -> stays 1.
  EXPECT_EQ(RoundToFloat48(1.0 + ulp / 2), 1.0);
  // Half an ulp above 1 + ulp (odd fraction): rounds up to 1 + 2 ulp.
  EXPECT_EQ(RoundToFloat48(1.0 + ulp + ulp / 2), 1.0 + 2 * ulp);
  // Just over half: up.
  EXPECT_EQ(RoundToFloat48(1.0 + ulp / 2 + ulp / 16), 1.0 + ulp);
  // Just under half: down.
  EXPECT_EQ(RoundToFloat48(1.0 + ulp / 2 - ulp / 16), 1.0);
  // Carry into the exponent: the largest fraction below 2 rounds to 2.
  EXPECT_EQ(RoundToFloat48(2.0 - ulp / 4), 2.0);
  EXPECT_EQ(RoundToFloat48(-(1.0 + ulp + ulp / 2)), -(1.0 + 2 * ulp));
}

TEST(Float48, RangeEndsAreHandledOnPurpose) {
  Float48 f;
  // Largest and smallest magnitudes survive exactly.
  ASSERT_EQ(EncodeFloat48(kFloat48Max, f), 0);
  EXPECT_EQ(f.Bytes[0], 0xFF);
  EXPECT_EQ(f.ToDouble(), kFloat48Max);
  ASSERT_EQ(EncodeFloat48(-kFloat48MinPositive, f), 0);
  const unsigned char minNeg[6] = {0x01, 0, 0, 0, 0, 0x80};
  EXPECT_EQ(std::memcmp(f.Bytes, minNeg, 6), 0);
  EXPECT_EQ(f.ToDouble(), -kFloat48MinPositive);

  // Too large: an error, and the target keeps its value.
  Float48 keep;
  ASSERT_EQ(EncodeFloat48(7.0, keep), 0);
  for (double v : {kFloat48Max * 1.0000001, -1e39, HUGE_VAL, std::nan("")}) {
    Float48 before = keep;
    EXPECT_EQ(EncodeFloat48(v, keep), kFloat48Overflow) << v;
    EXPECT_EQ(keep, before);
    EXPECT_FALSE(ToFloat48(v).has_value());
  }
  EXPECT_TRUE(std::isinf(RoundToFloat48(1e39)));

  // Too small: zero (also negative zero), written as six zero bytes.
  for (double v : {kFloat48MinPositive / 4, -1e-45, -0.0}) {
    ASSERT_EQ(EncodeFloat48(v, f), 0) << v;
    EXPECT_EQ(f, Float48{}) << v;
  }
  // A zero exponent byte means 0 whatever the other bytes hold.
  Float48 z;
  z.Bytes[3] = 0x55;
  z.Bytes[5] = 0x80;
  EXPECT_EQ(z.ToDouble(), 0.0);
}

TEST(Float48, ArithmeticRoundsEveryResult) {
  // 0.1 + 0.2 in six-byte reals differs from the double sum.
  double a = RoundToFloat48(0.1), b = RoundToFloat48(0.2);
  double s = Float48Add(a, b);
  EXPECT_EQ(s, RoundToFloat48(s));
  // 40 significant bits, rounded to nearest (worked out by hand).
  EXPECT_EQ(a, 0x1.999999999ap-4);
  EXPECT_EQ(b, 0x1.999999999ap-3);
  EXPECT_EQ(s, 0x1.3333333334p-2);  // the double sum 0x1.33333333338p-2 rounded up
  EXPECT_EQ(Float48Div(1.0, 3.0), 0x1.5555555556p-2);
  EXPECT_NE(Float48Div(1.0, 3.0), 1.0 / 3.0);
}

TEST(CountedString, LengthIsCutToTheCapacity) {
  CountedString<8> s;
  s.Set("1991061523");
  EXPECT_EQ(s.Length, 8);
  EXPECT_EQ(s.View(), "19910615");
  s.Set("abc");
  EXPECT_EQ(s.View(), "abc");
  EXPECT_EQ(s.Chars[3], 0);  // unused characters are cleared

  // A damaged length byte never reads past the field.
  struct {
    CountedString<3> field;
    char after[3];
  } rec;
  std::memcpy(&rec, "\xFF" "ABCxyz", 7);
  EXPECT_EQ(rec.field.View(), "ABC");
  EXPECT_EQ(rec.field.size(), 3u);
  static_assert(sizeof(CountedString<25>) == 26);
}

}  // namespace
}  // namespace zov
