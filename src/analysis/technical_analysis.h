// Menu command 301 "Technische Analyse": parameter screen and report, in
// turn, until the user leaves.
#pragma once

#include "analysis/parameters.h"

namespace zov {

void TechnicalAnalysis();

// Makes the report for the selected title and shows it, or the message why
// there is none. The result of the report (above 10 when it was shown).
int RunAnalysisReport(const AnalysisSelection& sel);

}  // namespace zov
