#include "analysis/market.h"

#include <gtest/gtest.h>

#include "analysis_test_support.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/test_hooks.h"

namespace zov {
namespace {

using namespace testing_support;

// Prices newest first from the oldest price 100 and a move per day:
// moves[0] is the newest day's move.
std::vector<double> FromMoves(const std::vector<int>& moves) {
  std::vector<double> p(moves.size() + 1);
  p[moves.size()] = 100;
  for (std::size_t j = moves.size(); j-- > 0;) p[j] = p[j + 1] + moves[j];
  return p;
}

std::vector<int> Moves(int up, int down) {
  std::vector<int> m(static_cast<std::size_t>(up), 1);
  m.insert(m.end(), static_cast<std::size_t>(down), -1);
  return m;
}

std::vector<std::string> Dates(const PriceSeries& s) {
  std::vector<std::string> d;
  for (const PriceNode* p = s.Head; p; p = p->Next) d.push_back(std::string(p->Datum.View()));
  return d;
}

class MarketTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Start(); }
  void TearDown() override { headless::Stop(); }
  AnalysisDataDir dir_;
};

TEST_F(MarketTest, AllRoseOnTheNewestDayAndFellTheDayBefore) {
  AddTitleWithPrices("Alpha", "ALPHA", "Frankfurt", 'N', {11, 10, 11});
  AddTitleWithPrices("Beta", "BETA", "FRANKFURT ", 'N', {21, 20, 22});
  AddTitleWithPrices("Gamma", "GAMMA", " frankfurt", 'N', {5, 4, 4.5});
  AddTitleWithPrices("DAX", "DAX", "Frankfurt", 'J', {1, 2, 3});       // index: not taken
  AddTitleWithPrices("Other", "OTHER", "Berlin", 'N', {1, 2, 3});      // other exchange
  AddTitleWithPrices("Single", "SINGLE", "Frankfurt", 'N', {7});       // counts, adds nothing
  AddTitleWithPrices("Missing", "MISSING", "Frankfurt", 'N', {});      // empty file, counts
  PriceSeries ad;
  int days = 0;
  EXPECT_EQ(MarketStatistics("Frankfurt", ad, days, Data().Titles), 5);
  EXPECT_EQ(Values(ad), (std::vector<double>{100, 0}));
  EXPECT_EQ(Dates(ad), (std::vector<std::string>{"19940630", "19940629"}));
  EXPECT_EQ(days, 2);
}

TEST_F(MarketTest, DatesOfSomeTitlesGetTheirOwnSlots) {
  // Alpha (first in the list) ends two days before Beta: Beta's newer days go in front.
  AddTitleWithPrices("Alpha", "ALPHA", "Frankfurt", 'N', {12, 11, 10}, "19940628");
  AddTitleWithPrices("Beta", "BETA", "Frankfurt", 'N', {10, 11, 12, 13}, "19940630");
  PriceSeries ad;
  int days = 0;
  EXPECT_EQ(MarketStatistics("Frankfurt", ad, days, Data().Titles), 2);
  EXPECT_EQ(Dates(ad), (std::vector<std::string>{"19940630", "19940629", "19940628", "19940627"}));
  // 28.06.: Alpha rose, Beta fell; 27.06.: only Alpha moved (up).
  EXPECT_EQ(Values(ad), (std::vector<double>{0, 0, 50, 100}));
  EXPECT_EQ(days, 4);
}

TEST_F(MarketTest, OnlyTheThirtyNewestDaysRemain) {
  AddTitleWithPrices("Alpha", "ALPHA", "Frankfurt", 'N', FromMoves(Moves(30, 0)), "19940610");
  AddTitleWithPrices("Beta", "BETA", "Frankfurt", 'N', FromMoves(Moves(0, 30)), "19940630");
  PriceSeries ad;
  int days = 0;
  EXPECT_EQ(MarketStatistics("Frankfurt", ad, days, Data().Titles), 2);
  std::vector<std::string> want = TradingDays("19940630", 30);
  EXPECT_EQ(Dates(ad), want);
  EXPECT_EQ(days, 30);
  // Up to 13.06. only Beta moves (down); from 10.06. both.
  std::vector<double> v = Values(ad);
  EXPECT_EQ(v.front(), 0);
  EXPECT_EQ(v.back(), 50);
}

TEST_F(MarketTest, ADayWithoutAMovingTitleCountsAsBalanced) {
  AddTitleWithPrices("Alpha", "ALPHA", "Frankfurt", 'N', {10, 10, 9});
  AddTitleWithPrices("Beta", "BETA", "Frankfurt", 'N', {20, 20, 21});
  PriceSeries ad;
  int days = 0;
  EXPECT_EQ(MarketStatistics("Frankfurt", ad, days, Data().Titles), 2);
  EXPECT_EQ(Values(ad), (std::vector<double>{kAdValueNoMove, 50}));
}

TEST_F(MarketTest, EmptyExchangeEscAndMemory) {
  AddTitleWithPrices("Alpha", "ALPHA", "Frankfurt", 'N', {11, 10, 11});
  AddTitleWithPrices("Beta", "BETA", "Frankfurt", 'N', {11, 10, 11});
  PriceSeries ad;
  int days = 0;
  EXPECT_EQ(MarketStatistics("  ", ad, days, Data().Titles), -1);
  headless::Keys("x");
  headless::Esc();
  EXPECT_EQ(MarketStatistics("Frankfurt", ad, days, Data().Titles), kMarketCancelled);
  SetNodeAllocationLimit(3);
  int r = MarketStatistics("Frankfurt", ad, days, Data().Titles);
  SetNodeAllocationLimit(-1);
  EXPECT_EQ(r, kOutOfMemory);
  EXPECT_TRUE(ad.empty());
}

AnalysisSettings MarketSettings() {
  AnalysisSettings s;
  s.AnalysisDays = 20;
  s.MomentumDays = 5;
  Data().Config.AnalysisDays.Set(20);
  return s;
}

TEST_F(MarketTest, ThreeTitlesConfirmTheRisingIndex) {
  std::vector<double> index;
  for (int i = 24; i >= 0; --i) index.push_back(100 + i);
  AddTitleWithPrices("DAX", "DAX", "Frankfurt", 'J', index);
  AddTitleWithPrices("Eins", "EINS", "Frankfurt", 'N', FromMoves(Moves(30, 0)));
  AddTitleWithPrices("Zwei", "ZWEI", "Frankfurt", 'N', FromMoves(Moves(15, 15)));
  AddTitleWithPrices("Drei", "DREI", "Frankfurt", 'N', FromMoves(Moves(5, 25)));
  AddTitleWithPrices("Vier", "VIER", "Berlin", 'N', FromMoves(Moves(0, 30)));
  TextList report;
  ASSERT_EQ(MarketAnalysis(FindTitleByName("DAX"), "Frankfurt", MarketSettings(), report, Data().Titles), 0);
  EXPECT_EQ(Utf8Lines(report),
            (std::vector<std::string>{
                "", "", "Gesamtmarktanalyse:", "-------------------", "",
                "Trend des DAX Indexes über 20 Tage: steigend",
                "Trend der AD-Linie aus 3 Aktien des Börsenplatzes Frankfurt: steigend",
                "         ==> Trendbestädigung", "",
                "Das  5-Tage-Momentum zeigt einen Trendwechsel nach UNTEN an."}));
}

TEST_F(MarketTest, VerdictsAndShortenedOutput) {
  std::vector<double> index;
  for (int i = 0; i < 25; ++i) index.push_back(100 + i);  // falling
  AddTitleWithPrices("DAX", "DAX", "Frankfurt", 'J', index);
  AddTitleWithPrices("Eins", "EINS", "Frankfurt", 'N', FromMoves(Moves(5, 25)));
  AddTitleWithPrices("Zwei", "ZWEI", "Frankfurt", 'N', FromMoves(Moves(15, 15)));
  const TitleNode* dax = FindTitleByName("DAX");
  AnalysisSettings s = MarketSettings();
  auto tail = [](const TextList& r) {
    std::vector<std::string> l = Utf8Lines(r);
    return std::vector<std::string>(l.begin() + 5, l.end());
  };
  {
    // AD 100, 50, 0: starting from 0 the AD line has no trend.
    TextList report;
    ASSERT_EQ(MarketAnalysis(dax, "Frankfurt", s, report, Data().Titles), 0);
    EXPECT_EQ(tail(report), (std::vector<std::string>{
                                "Trend des DAX Indexes über 20 Tage: fallend",
                                "Trend der AD-Linie aus 2 Aktien des Börsenplatzes Frankfurt: ",
                                "         ==> keine Trendaussage möglich", "",
                                "Das  5-Tage-Momentum zeigt einen Trendwechsel nach OBEN an."}));
  }
  {
    // No exchange: the index line only.
    TextList report;
    ASSERT_EQ(MarketAnalysis(dax, "", s, report, Data().Titles), 0);
    EXPECT_EQ(tail(report)[0], "Trend des DAX Indexes über 20 Tage: fallend");
    EXPECT_EQ(tail(report)[1], "");
  }
  {
    TextList report;
    ASSERT_EQ(MarketAnalysis(nullptr, "Frankfurt", s, report, Data().Titles), 0);
    EXPECT_EQ(tail(report), (std::vector<std::string>{
                                "Ohne Aktienindex ist eine Gesamtmarkt-Auswertung nicht möglich."}));
  }
}

// The moves the other way round: a rise becomes a fall.
std::vector<int> Mirror(std::vector<int> moves) {
  for (int& m : moves) m = -m;
  return moves;
}

// True when the text holds a UTF-8 sequence (a lead byte followed by a
// continuation byte): a text that was never converted to the code page.
bool HoldsUtf8(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
    if (lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF) return true;
  }
  return false;
}

TEST_F(MarketTest, EveryVerdictIsWrittenInTheCodePage) {
  std::vector<double> rising, falling;
  for (int i = 24; i >= 0; --i) rising.push_back(100 + i);
  for (int i = 0; i < 25; ++i) falling.push_back(100 + i);
  AddTitleWithPrices("Hoch", "HOCH", "Index", 'J', rising);
  AddTitleWithPrices("Tief", "TIEF", "Index", 'J', falling);
  // Exchange "Auf": the AD line rises; "Ab": it falls.
  AddTitleWithPrices("Eins", "EINS", "Auf", 'N', FromMoves(Moves(30, 0)));
  AddTitleWithPrices("Zwei", "ZWEI", "Auf", 'N', FromMoves(Moves(15, 15)));
  AddTitleWithPrices("Drei", "DREI", "Auf", 'N', FromMoves(Moves(5, 25)));
  AddTitleWithPrices("Vier", "VIER", "Ab", 'N', FromMoves(Mirror(Moves(30, 0))));
  AddTitleWithPrices("Fuenf", "FUENF", "Ab", 'N', FromMoves(Mirror(Moves(15, 15))));
  AddTitleWithPrices("Sechs", "SECHS", "Ab", 'N', FromMoves(Mirror(Moves(5, 25))));
  AddTitleWithPrices("Sieben", "SIEBEN", "Null", 'N', FromMoves(Moves(5, 25)));
  AddTitleWithPrices("Acht", "ACHT", "Null", 'N', FromMoves(Moves(15, 15)));
  const struct {
    const char *index, *exchange, *verdict;
  } cases[] = {
      {"Hoch", "Auf", "         ==> Trendbestädigung"},
      {"Hoch", "Ab", "         ==> Trendwechsel nach UNTEN ist möglich"},
      {"Tief", "Auf", "         ==> Trendwechsel nach OBEN ist möglich"},
      {"Tief", "Null", "         ==> keine Trendaussage möglich"},
  };
  for (const auto& c : cases) {
    TextList report;
    ASSERT_EQ(MarketAnalysis(FindTitleByName(c.index), c.exchange, MarketSettings(), report, Data().Titles), 0);
    const std::vector<std::string> lines = Utf8Lines(report);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[7], c.verdict) << c.index << " " << c.exchange;
    for (const TextLineNode* n = report.Head; n; n = n->Next)
      EXPECT_FALSE(HoldsUtf8(n->Text.View())) << Cp437ToUtf8(n->Text.View());
  }
}

}  // namespace
}  // namespace zov
