// The menu item "Technische Analyse": parameter screen and report, in
// turn, until the user leaves.
#pragma once

#include "analysis/parameters.h"
#include "analysis/report.h"

namespace zov {

void TechnicalAnalysis();

// Makes the report for the selected title and shows it, or the message why
// there is none. The result of the report (above 10 when it was shown).
int RunAnalysisReport(const AnalysisSelection& sel);
// The index title of the parameter record (an index title of that name).
TitleNode* PresetIndexTitle();
// The report of the selected title (with the market analysis when
// selected) without a screen: the result as RunAnalysisReport gives it
// (the report exists when it is above 10).
int MakeTitleReport(const AnalysisSelection& sel, const AnalysisSettings& s, AnalysisLines& lines, TextList& report);

}  // namespace zov
