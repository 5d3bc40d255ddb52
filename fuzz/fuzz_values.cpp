// Dates, Float48 and the code-page conversions from arbitrary bytes. The
// first byte picks the function; the rest is its input. Inverse pairs are
// checked to give back what went in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "store/dates.h"
#include "store/float48.h"

namespace {

void Check(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_values.cpp:%d: check failed\n", line);
  std::abort();
}
#define CHECK(x) Check((x), __LINE__)

std::string BetaAsSharpS(std::string_view utf8) {
  std::string out(utf8);
  for (std::size_t at = 0; (at = out.find("\xCE\xB2", at)) != std::string::npos; at += 2) out.replace(at, 2, "\xC3\x9F");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (pick % 6) {
    case 0: {  // date keys (a key is its first eight characters)
      (void)zov::DayNumber(text);
      (void)zov::Weekday(text);
      text = text.substr(0, 8);
      std::int32_t n = zov::DayNumber(text);
      CHECK(zov::DateValid(text) == (n != zov::kInvalidDayNumber));
      if (n != zov::kInvalidDayNumber) {
        CHECK(zov::DateOfDayNumber(n) == text);
        CHECK(zov::Weekday(text) < 7);
        std::string next = zov::NextBusinessDay(text);
        if (!next.empty()) CHECK(zov::DayNumber(next) > n);
        std::string screen = zov::KeyToScreenDate(text);
        // Years below 100 are read as the 1900s, as typed two-digit years.
        if (text.substr(0, 2) != "00") CHECK(zov::ScreenDateToKey(screen) == text);
      }
      (void)zov::IsNewWeek(text.substr(0, text.size() / 2), text.substr(text.size() / 2));
      break;
    }
    case 1: {  // day numbers
      std::int32_t n = 0;
      std::memcpy(&n, text.data(), std::min<std::size_t>(4, text.size()));
      std::string key = zov::DateOfDayNumber(n);
      if (!key.empty()) CHECK(zov::DayNumber(key) == n);
      break;
    }
    case 2:  // screen dates
      (void)zov::KeyToScreenDate(zov::ScreenDateToKey(text));
      break;
    case 3: {  // Float48 bytes
      zov::Float48 f;
      std::memcpy(&f, text.data(), std::min(sizeof f, text.size()));
      double v = zov::DecodeFloat48(f);
      zov::Float48 again;
      if (zov::EncodeFloat48(v, again) == 0) CHECK(zov::DecodeFloat48(again) == v);
      break;
    }
    case 4: {  // doubles into Float48
      double v = 0;
      std::memcpy(&v, text.data(), std::min(sizeof v, text.size()));
      zov::Float48 f;
      (void)zov::EncodeFloat48(v, f);
      (void)zov::RoundToFloat48(v);
      (void)zov::ToFloat48(v);
      break;
    }
    default: {  // code pages
      std::string utf8 = zov::Cp437ToUtf8(text);
      CHECK(zov::IsValidUtf8(utf8));
      CHECK(zov::Utf8ToCp437(utf8) == text);
      bool lossy = false;
      std::string back = zov::Utf8ToCp437(text, '?', &lossy);
      // Greek beta shares the byte of the sharp s: it comes back as "ß".
      if (zov::IsValidUtf8(text) && !lossy) CHECK(zov::Cp437ToUtf8(back) == BetaAsSharpS(text));
      break;
    }
  }
  return 0;
}
