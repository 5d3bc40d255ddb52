#include "base/number_format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace zov {

namespace {

std::string PadLeft(std::string s, int w) {
  if (w > static_cast<int>(s.size())) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
  return s;
}

// Adds one unit at the last digit of a digit string ("0.99" -> "1.00").
void IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] == '9') {
      digits[i] = '0';
      continue;
    }
    ++digits[i];
    return;
  }
  digits = std::string(1, '1') + digits;
}

}  // namespace

std::string FormatReal(double v, int w, int d) {
  if (std::isnan(v)) return PadLeft("NAN", w);
  if (std::isinf(v)) return PadLeft(v < 0 ? "-INF" : "INF", w);
  if (d < 0) d = 0;
  if (d > 30) d = 30;
  bool negative = std::signbit(v) && v != 0.0;
  double a = std::fabs(v);
  // The exact decimal expansion with enough digits to see a tie: the
  // printf rounding (half to even) must not decide, the runtime rounds
  // halves away from zero.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d + 40, a);
  std::string exact(buf);
  std::size_t point = exact.find('.');
  std::string kept = exact.substr(0, point + (d > 0 ? static_cast<std::size_t>(d) + 1 : 0));
  char next = exact[point + 1 + static_cast<std::size_t>(d)];
  if (next >= '5') IncrementDigits(kept);
  return PadLeft((negative ? "-" : "") + kept, w);
}

std::string FormatInt(long long v, int w) { return PadLeft(std::to_string(v), w); }

}  // namespace zov
