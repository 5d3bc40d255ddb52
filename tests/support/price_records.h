// Builders and readable forms of price records for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "store/float48.h"
#include "store/price_file.h"

namespace zov::testing_support {

inline Float48 F(double v) {
  Float48 f;
  EXPECT_EQ(EncodeFloat48(v, f), 0) << v;
  return f;
}

inline PriceRecord Rec(std::string_view date, double price, char kind = 'T') {
  return MakePriceRecord(date, F(price), kind);
}

// Date, kind, value and the six stored bytes, so a failing comparison
// shows which record differs and how.
inline std::string Describe(const PriceRecord& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %c %.6f [%02x%02x%02x%02x%02x%02x]", r.Datum.Str().c_str(), r.Kurstyp,
                r.Kurs.ToDouble(), r.Kurs.Bytes[0], r.Kurs.Bytes[1], r.Kurs.Bytes[2], r.Kurs.Bytes[3],
                r.Kurs.Bytes[4], r.Kurs.Bytes[5]);
  return buf;
}

inline std::vector<std::string> Describe(const std::vector<PriceRecord>& recs) {
  std::vector<std::string> out;
  for (const auto& r : recs) out.push_back(Describe(r));
  return out;
}

}  // namespace zov::testing_support
