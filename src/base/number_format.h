// Fixed-width number output as the reports, charts and lists write it:
// a value right-aligned in a field of w characters, with d decimals.
#pragma once

#include <string>
#include <string_view>

namespace zov {

// v with d decimals (no decimal point when d <= 0), rounded half away from
// zero, right-aligned in at least w characters. A negative value keeps its
// sign even when it rounds to zero ("-0.0").
std::string FormatReal(double v, int w, int d);
// v right-aligned in at least w characters.
std::string FormatInt(long long v, int w);

// Joins text pieces (strings, views, CP437 literals) into one string.
template <class... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace zov
