/*
 * Builds data for the analysis tests on top of the store layer: day keys, in-memory series, and
 * price files written record by record. It also provides a temporary directory whose title file
 * starts empty for each test.
 */
#include "analysis_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "support/config_paths.h"

namespace zov::testing_support {

// Walks day numbers backwards from newest and keeps each day whose Weekday is neither 0 nor 6
// until count days are found; newest itself is kept only when it is such a day.
std::vector<std::string> TradingDays(const std::string& newest, int count) {
  std::vector<std::string> days;
  std::int32_t n = DayNumber(newest);
  while (static_cast<int>(days.size()) < count) {
    std::string key = DateOfDayNumber(n--);
    int wd = Weekday(key);
    if (wd != 0 && wd != 6) days.push_back(key);
  }
  return days;
}

PriceSeries MakeSeries(const std::vector<double>& newestFirst, const std::string& newest) {
  PriceSeries s;
  auto days = TradingDays(newest, static_cast<int>(newestFirst.size()));
  for (std::size_t i = 0; i < newestFirst.size(); ++i) {
    Float48 f;
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros work only in functions
    // returning void.
    EXPECT_EQ(EncodeFloat48(newestFirst[i], f), 0);
    EXPECT_EQ(AddPriceNode(days[i], f, s), 0);
  }
  return s;
}

std::vector<double> Values(const PriceSeries& s) {
  std::vector<double> v;
  for (const PriceNode* p = s.Head; p; p = p->Next) v.push_back(p->Kurs.ToDouble());
  return v;
}

std::vector<std::string> Utf8Lines(const TextList& list) {
  std::vector<std::string> out;
  for (const TextLineNode* n = list.Head; n; n = n->Next) out.push_back(Cp437ToUtf8(n->Text.View()));
  return out;
}

// The global title list and current title are cleared first, so nothing from an earlier test
// reaches this one.
AnalysisDataDir::AnalysisDataDir() {
  testing_support::UseDataPaths("", "");
  FreeTitleList(Data().Titles);
  Data().CurrentTitle.Clear();
  EXPECT_EQ(OpenTitleFile(), 0);
}

AnalysisDataDir::~AnalysisDataDir() {
  CloseTitleFile();
  FreeTitleList(Data().Titles);
  Data().CurrentTitle.Clear();
}

void AddTitleWithPrices(const std::string& name, const std::string& dosName,
                        const std::string& exchange, char indexKz,
                        const std::vector<double>& newestFirst, const std::string& newest) {
  TitleRecord rec = MakeNewTitleRecord(Utf8ToCp437(name), dosName);
  rec.Boersenplatz.Set(Utf8ToCp437(exchange));
  rec.IndexKz.Set(std::string(1, indexKz));
  ASSERT_EQ(AppendTitle(rec), 0);
  // The dates come newest first, but the loop runs from the last index down, so the file holds the
  // oldest record first.
  auto days = TradingDays(newest, static_cast<int>(newestFirst.size()));
  std::ofstream out(dosName + ".KRS", std::ios::binary);
  for (std::size_t i = newestFirst.size(); i-- > 0;) {
    Float48 f;
    ASSERT_EQ(EncodeFloat48(newestFirst[i], f), 0);
    PriceRecord pr = MakePriceRecord(days[i], f, 'T');
    out.write(reinterpret_cast<const char*>(&pr), sizeof pr);
  }
  out.close();
  // The list is reloaded from the file so that Data().Titles includes the title just appended.
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
}

std::vector<std::string> FixtureLines(const std::string& fixture) {
  std::ifstream in(std::string(ZOV_TEST_DATA_DIR) + "/analysis/" + fixture);
  EXPECT_TRUE(in.good()) << fixture;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<double> WriteFixturePriceFile(const std::string& fixture, const std::string& dosName) {
  std::vector<double> newestFirst;
  std::ofstream out(dosName + ".KRS", std::ios::binary);
  for (const std::string& line : FixtureLines(fixture)) {
    if (line.empty() || line[0] == '#') continue;
    // Each line is an 8-character DateKey, one separator character, then the price. Fixtures are
    // oldest first, so inserting at the front yields the prices newest first.
    std::string key = line.substr(0, 8);
    double v = std::stod(line.substr(9));
    Float48 f;
    EXPECT_EQ(EncodeFloat48(v, f), 0);
    PriceRecord pr = MakePriceRecord(key, f, 'T');
    out.write(reinterpret_cast<const char*>(&pr), sizeof pr);
    newestFirst.insert(newestFirst.begin(), v);
  }
  return newestFirst;
}

}  // namespace zov::testing_support
