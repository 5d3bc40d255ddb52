/*
 * Upper-casing, blank trimming and padding for single-byte CP437 strings, plus base-10 logarithm
 * and power helpers built on the natural logarithm and exp.
 */
#include "base/strings.h"

#include <cmath>

namespace zov {

char UpCaseChar(char c) {
  auto b = static_cast<unsigned char>(c);
  // ASCII lower case sits 32 codes above upper case; the switch handles the three umlauts, whose
  // CP437 codes follow no such offset.
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  switch (b) {
    case 0x81: return static_cast<char>(0x9A);  // ü -> Ü
    case 0x84: return static_cast<char>(0x8E);  // ä -> Ä
    case 0x94: return static_cast<char>(0x99);  // ö -> Ö
    default: return c;
  }
}

std::string UpCaseStr(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpCaseChar(c);
  return out;
}

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// n <= 0 returns s unchanged; e.g. n = 3 and "ab" give "ab   ".
std::string AppendBlanks(int n, std::string_view s) {
  std::string out(s);
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
  return out;
}

// Because x <= 0 yields 0, Log10(0) and Log10(1) read the same.
double Log10(double x) { return x <= 0 ? 0.0 : std::log(x) / std::log(10.0); }

double Pow10(double x) { return std::exp(x * std::log(10.0)); }

}  // namespace zov
