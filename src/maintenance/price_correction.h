// Price correction (menu item "Korrigieren Kurs"): the twelve newest daily prices of
// one title are edited in place; the weekly and monthly averages after the
// oldest of them are recomputed.
#pragma once

#include <array>
#include <cstdint>

#include "store/price_file.h"

namespace zov {

struct TitleNode;

inline constexpr int kCorrectionRows = 12;

struct CorrectionRows {
  // Row[1] is the newest daily record, Row[Count] the oldest shown.
  std::array<PriceRecord, kCorrectionRows + 1> Row{};
  int Count = 0;
  // Position of the oldest record read while filling; the write-back
  // starts there.
  std::int32_t OldestPosition = 0;
};

// The dialog of the menu item "Korrigieren Kurs".
void CorrectPrices();

// Fills the rows from the end of the file backwards (unreadable records
// are skipped). 0 or the error of counting the records.
[[nodiscard]] Status FillCorrectionRows(const PriceFile& file, CorrectionRows& rows);

// Writes the rows back to the positions they came from and recomputes
// every weekly and monthly average from the oldest position up to the
// newest row. 0, an error number, or -2 when the file no longer matches
// the rows (nothing further is written then).
[[nodiscard]] Status WriteBackCorrection(PriceFile& file, const CorrectionRows& rows);

}  // namespace zov
