// Data of no sense for the tests of hostile data folders: price files of
// absurd values, dates out of order and cut-off records, and parameter
// records with fields out of every range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/config.h"
#include "store/dates.h"
#include "store/float48.h"
#include "store/price_file.h"
#include "support/files.h"
#include "support/price_records.h"

namespace zov::testing_support {

inline Float48 Raw(std::initializer_list<int> bytes) {
  Float48 f;
  int i = 0;
  for (int b : bytes) f.Bytes[i++] = static_cast<std::uint8_t>(b);
  return f;
}

inline PriceRecord RawRec(const std::string& date, const Float48& kurs, char kind = 'T') {
  return MakePriceRecord(date, kurs, kind);
}

inline std::string RecordBytes(const std::vector<PriceRecord>& recs) { return BytesOf(recs); }

// Business days from 02.01.1991 on, each price from `price`.
inline std::vector<PriceRecord> DaysOf(int count, const std::function<Float48(int)>& price) {
  std::vector<PriceRecord> out;
  std::string d = "19910102";
  for (int k = 0; k < count; ++k, d = NextBusinessDay(d)) {
    out.push_back(RawRec(d, price(k)));
    // Averages of the same value: every kind has its records.
    if (k % 5 == 4) out.push_back(RawRec(d, price(k), 'W'));
    if (k % 21 == 20) out.push_back(RawRec(d, price(k), 'M'));
  }
  return out;
}

// The price files of the hostile titles (name, bytes).
inline std::vector<std::pair<std::string, std::string>> HostilePriceFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  const Float48 largest = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  const Float48 smallest = Raw({0x01, 0, 0, 0, 0, 0});
  const Float48 mostNegative = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // The largest and the smallest values by turns, and a few below zero.
  files.push_back({"EXTREM", RecordBytes(DaysOf(300, [&](int k) {
                     return k % 7 == 3 ? mostNegative : k % 2 ? largest : smallest;
                   }))});
  // Nothing but the largest value (every sum overflows).
  files.push_back({"GROSS", RecordBytes(DaysOf(300, [&](int) { return largest; }))});
  // Zero and "negative zero" (exponent 0, the rest set).
  files.push_back({"NULL", RecordBytes(DaysOf(300, [](int k) {
                     return k % 2 ? Raw({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) : Float48{};
                   }))});
  // Below zero throughout.
  files.push_back({"MINUS", RecordBytes(DaysOf(300, [](int k) { return F(-1.0 - k); }))});
  // Dates backwards, each twice, averages of other kinds mixed in, and a
  // record cut short at the end.
  {
    std::vector<PriceRecord> recs = DaysOf(200, [](int k) { return F(10 + k % 13); });
    std::reverse(recs.begin(), recs.end());
    std::vector<PriceRecord> twice;
    for (const PriceRecord& r : recs) {
      twice.push_back(r);
      twice.push_back(r);
      if (twice.size() % 11 == 0) twice.push_back(RawRec(r.Datum.Str(), r.Kurs, 'W'));
      if (twice.size() % 23 == 0) twice.push_back(RawRec(r.Datum.Str(), r.Kurs, 'M'));
    }
    files.push_back({"WIRR", RecordBytes(twice) + std::string(9, '\x42')});
  }
  // Random bytes: dates, kinds and values of no meaning.
  {
    std::mt19937 rng(18);
    std::string bytes(16 * 400 + 5, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    // Some of them daily records of any value.
    for (std::size_t i = 0; i + 16 <= bytes.size(); i += 32) bytes[i + 15] = 'T';
    files.push_back({"RAUSCH", bytes});
  }
  // A title of good standing, the index and the second title of the charts.
  files.push_back({"GUT", RecordBytes(DaysOf(300, [](int k) { return F(100 + k % 17); }))});
  // One price only, and an empty file.
  files.push_back({"EINER", RecordBytes({Rec("19910102", 5)})});
  files.push_back({"LEER", ""});
  return files;
}

// Parameter records with fields out of every range.
inline std::vector<std::pair<std::string, std::function<void(ConfigRecord&)>>> HostileParameters() {
  auto days = [](std::int16_t v) {
    return [v](ConfigRecord& c) {
      for (Int16LE* f : {&c.MovingAverageDays, &c.TrendPoints, &c.AnalysisDays, &c.RsiDays, &c.OverboughtDays,
                         &c.MomentumDays})
        f->Set(v);
    };
  };
  return {
      {"defaults", [](ConfigRecord&) {}},
      {"days 0", days(0)},
      {"days 1", days(1)},
      {"days -1 (65535)", days(-1)},
      {"days 32767", days(32767)},
      {"days -32768", days(-32768)},
      {"spacing 0, no scale, no width",
       [](ConfigRecord& c) {
         c.ChartSpacing = 0;
         c.ChartScale = 0;
         c.ChartLineWidth = 0;
         c.PnfReversal = 0;
         c.PnfMinTrend = 0;
       }},
      {"all bytes 255",
       [](ConfigRecord& c) {
         c.ChartSpacing = 255;
         c.ChartScale = 255;
         c.ChartLineWidth = 255;
         c.ChartVerticalLines = 255;
         c.PnfReversal = 255;
         c.PnfMinTrend = 255;
         c.ChartPriceKind = '\xFF';
         c.EntryMode = '\xFF';
         c.PrinterType = 255;
       }},
      {"percent and error limit absurd",
       [](ConfigRecord& c) {
         c.BreakthroughPercent = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         c.NetErrorLimit = Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
       }},
      {"percent 0, error limit 0",
       [](ConfigRecord& c) {
         c.BreakthroughPercent = Float48{};
         c.NetErrorLimit = Float48{};
       }},
      {"255-character texts",
       [](ConfigRecord& c) {
         c.OverlayTitle.Set(std::string(255, 'X'));
         c.OverlayTitle.Length = 255;
         c.IndexTitle.Length = 255;  // longer than its field
         c.MarketExchange.Length = 255;
         c.BackupDrive.Length = 255;
         c.PricePath.Length = 255;
         c.TitlePath.Length = 255;
       }},
      {"index a hostile title",
       [](ConfigRecord& c) {
         c.IndexTitle.Set("RAUSCH");
         c.MarketExchange.Set("Frankfurt");
       }},
  };
}

}  // namespace zov::testing_support
