// The report viewer with its printout on an ESC/P printer.
#pragma once

#include <string>
#include <string_view>

#include "store/lists.h"

namespace zov {

// "Auswertung vom D1 bis D2 für NAME": D2 the newest price's date, D1 the
// date analysisDays - 1 prices older (the oldest when there are fewer);
// cut to 78 characters.
std::string ReportTitleLine(const PriceSeries& prices, int analysisDays,
                            std::string_view aktienname);

// Shows the report under its title line (Config.AnalysisDays for the
// period) and scrolls it by arrow keys and status-line clicks until Esc;
// "D" prints it.
void ShowReport(const TextList& report, const PriceSeries& prices, const TitleNode& title);

// Prints the title line and the report; asks "DRUCKER nicht bereit!!
// Wiederholen?" whenever the printer is not ready or a string fails.
void PrintReport(std::string_view titleLine, const TextList& report);

}  // namespace zov
