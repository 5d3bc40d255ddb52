// The analysis parameter screen: the title to analyse, the analysis
// settings of the parameter record, the market-analysis switch, the index
// title and the exchange.
#pragma once

#include <string_view>

#include "store/lists.h"

namespace zov {

// What the analysis dialog keeps between its parameter screen and reports.
struct AnalysisSelection {
  TitleNode* Title = nullptr;       // title to analyse
  TitleNode* IndexTitle = nullptr;  // index of the market analysis
  bool MarketAnalysis = false;
};

// Runs the screen (the switch starts off). 0 when "Ok" was chosen, -1
// when the user left. Settings change Config at once; "S" saves it.
int AnalysisParameters(AnalysisSelection& sel);

// A number typed into a field: leading and trailing blanks are skipped;
// anything that is not a number gives 0.
double FieldNumber(std::string_view text);

}  // namespace zov
