// Manual price entry (menu item "Eingeben Kurs"): the prices of one trading date for
// one title, for the titles of one exchange, or for every title, typed into
// a form or a scrolling twelve-row table and stored with AppendDailyPrice.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/float48.h"
#include "store/price_file.h"

namespace zov {

struct TitleNode;

// One line of the entry table. While its title is visible the slot keeps
// the title's price file open.
struct EntrySlot {
  TitleNode* Title = nullptr;
  PriceFile File;
  PriceRecord Previous;  // last record of the file when the row was loaded
  PriceRecord New;       // entry date, typed price, kind 'T'
};

inline constexpr int kEntryRows = 12;
using EntrySlots = std::array<EntrySlot, kEntryRows>;

// Which titles a table cycle covers: mode 'A' every title, mode 'B' the
// titles whose exchange, upper-cased and cut to the length of `Exchange`
// (upper-cased, trimmed), equals it.
struct EntrySet {
  char Mode = 'A';
  std::string Exchange;
};
bool InEntrySet(const EntrySet& set, const TitleNode& title);

// The dialog of the menu item "Eingeben Kurs".
void EnterPrices();

// Reads the date field "99.99.9999" at (x, y); dateText is updated. valid
// is false after Esc, for a text that is no date, a Saturday or Sunday,
// or a date before referenceDate (a DateKey; equal is accepted). The
// refusals are explained in a message box.
void ReadEntryDate(int x, int y, std::string& dateText, std::string_view referenceDate, int& key,
                   bool& valid);

// previous / 1.1 <= newPrice <= previous * 1.1, computed in Float48.
bool CheckTenPercent(const Float48& previous, const Float48& newPrice);

// Clears the slot, gives it the title, opens (or creates) the title's
// price file, reads its last record and shows the row on screen row
// `screenRow` of the current table window.
void LoadEntryRow(EntrySlot& slot, int screenRow, TitleNode* title);

// Stores the new record of the slot of rowIndex (when the row was reached)
// and closes its price file. 0 or the error of storing (shown to the user).
int StoreEntryRow(EntrySlots& slots, std::int32_t rowIndex);

// Removes from one price file a last record dated `dateKey` (also one with
// an empty or blank date when blankToo) together with the averages before
// it, back to the daily record before it. removed tells whether the file
// was cut. 0 or an error number.
[[nodiscard]] Status DiscardDateFromFile(PriceFile& file, std::string_view dateKey, bool blankToo, bool& removed);

// Runs DiscardDateFromFile over the price files of every title of the set
// (files that cannot be opened are skipped) and corrects the extremes of
// the titles whose files were cut.
void DiscardEntryDate(std::string_view entryDate, const EntrySet& set);

// The box of a write that failed on the title file (kind TitleFile) or on
// the title's price file (any other kind).
void ShowWriteFailure(FileKind kind, const TitleNode& title);

// Sets the title's KursMin/KursMax (node and TITEL.DAT) to the lowest and
// highest daily price in the file (9999999.99 and 0 without one), writing
// the title record only when a value changes. 0 or an error number.
[[nodiscard]] Status RecomputeTitleExtremes(const PriceFile& file, TitleNode& title);

// A typed price: blanks trimmed; a text that is no number gives 0.
Float48 PriceFromText(std::string_view text);
// A price with two decimals, right-aligned in ten characters.
std::string PriceText(const Float48& price);

}  // namespace zov
