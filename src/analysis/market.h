// The market analysis at the end of a report: the trend of an index title
// against the advance/decline line of the titles of one exchange.
#pragma once

#include <string_view>

#include "analysis/report.h"
#include "store/data_set.h"
#include "store/lists.h"

namespace zov {

inline constexpr int kMarketSlots = 30;
inline constexpr int kMarketCancelled = -27;
// AD value of a day on which none of the titles moved: as many rising as
// falling, so the day stays in the line without pulling it either way.
inline constexpr double kAdValueNoMove = 50.0;

// Builds the advance/decline series (newest first, at most 30 days) of the
// non-index titles whose exchange equals `exchange` (trimmed, any case)
// from their 31 newest daily prices. adDays: its number of values. Result:
// the number of titles taken, -1 for an empty exchange, -27 when Esc was
// pressed, -203 when memory ran out (the series is then empty).
int MarketStatistics(std::string_view exchange, PriceSeries& ad, int& adDays,
                     const TitleList& titles);

// Appends the market analysis for the index title (may be null) and the
// exchange to the report. 0 or -203.
int MarketAnalysis(const TitleNode* indexTitle, std::string_view exchange,
                   const AnalysisSettings& s, TextList& report, const TitleList& titles);

}  // namespace zov
