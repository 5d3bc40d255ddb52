// The demonstration data set: a complete data folder with titles of two
// exchanges and an index and three years of business-day prices each, so
// that a fresh installation has something to show.
#pragma once

#include <string>

namespace zov {

struct DemoDataResult {
  int Titles = 0;
  long PriceRecords = 0;
  std::string Failure;  // what failed (German, CP437); empty on success
};

// Writes the demonstration data set into osFolder (created with its
// parents when missing) and leaves the program in that folder as its
// current directory: CONFIG.ZOV with the paths "./", TITEL.DAT and one
// price file per title, stored with the same rule as the price entry so
// the weekly and monthly averages are in place. An older TITEL.DAT and
// older price files of the folder go first; other files stay. The output
// is the same on every run. 0, or the result code of the step that failed
// (with its description in result.Failure).
[[nodiscard]] int WriteDemoData(const std::string& osFolder, DemoDataResult& result);

}  // namespace zov
