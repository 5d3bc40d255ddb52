// Building blocks for the analysis tests: series from plain numbers,
// report text as UTF-8 lines, a temporary data directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/lists.h"
#include "support/data_dir.h"

namespace zov::testing_support {

// Trading days (Monday to Friday) going back from `newest` (a DateKey):
// element 0 is newest itself.
std::vector<std::string> TradingDays(const std::string& newest, int count);

// A series newest first with the given values, dated by TradingDays.
PriceSeries MakeSeries(const std::vector<double>& newestFirst,
                       const std::string& newest = "19940630");

// The values of a series, newest first.
std::vector<double> Values(const PriceSeries& s);

// Report lines converted to UTF-8.
std::vector<std::string> Utf8Lines(const TextList& list);

// A fresh temporary directory that becomes the current directory and the
// title and price path, with an empty title file open; the old directory
// comes back at destruction.
class AnalysisDataDir {
 public:
  AnalysisDataDir();
  ~AnalysisDataDir();
  std::filesystem::path Path() const { return folder_.path(); }

 private:
  TempDataDir folder_{"zov_analysis"};
};

// Writes a price file <dosName>.KRS of daily records (newest first in
// `newestFirst`, written oldest first) and appends a title to TITEL.DAT
// and the title list.
void AddTitleWithPrices(const std::string& name, const std::string& dosName,
                        const std::string& exchange, char indexKz,
                        const std::vector<double>& newestFirst,
                        const std::string& newest = "19940630");

// Reads a fixture of "DateKey price" lines (oldest first, '#' comments)
// from tests/data/analysis and writes it as the price file <dosName>.KRS in
// the current directory; the prices newest first.
std::vector<double> WriteFixturePriceFile(const std::string& fixture, const std::string& dosName);

// The lines of a UTF-8 text fixture from tests/data/analysis.
std::vector<std::string> FixtureLines(const std::string& fixture);

}  // namespace zov::testing_support
