// Delimited (CSV) listings. A profile of "Config.BTX" describes such a file
// when "Config.CSV" beside it holds a record of the same provider name; the
// 45-byte profile then names fields instead of columns: DateColumn the
// date's field, WpkColumn the WPK's field (0: one title), PriceFromColumn
// the price's field, StartLine the first line to read (2 skips a header),
// and DateFormat the order of day, month and year ("TT/MM/JJJJ",
// "TT/MM/JJ", "JJJJ/MM/TT", "MM/TT/JJJJ", "MM/TT/JJ", "JJJJMMTT"). "Config.CSV" holds what the
// 45-byte record cannot: separator, decimal separator and quoting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/float48.h"

namespace zov {

struct DelimitedSettings {
  CountedString<25> ProviderName;  // as in "Config.BTX"
  char Separator = ';';            // ',', ';' or '\t'
  char Decimal = ',';              // ',' or '.'
  char Quote = '"';                // '"' or 0 (fields are never quoted)
  std::uint8_t Reserved = 0;
};
static_assert(sizeof(DelimitedSettings) == 30 && alignof(DelimitedSettings) == 1);

inline constexpr std::size_t kDelimitedSettingsSize = 30;
inline constexpr std::string_view kDelimitedFileName = "Config.CSV";

// The settings of a provider name (compared trimmed, without case); false
// when the profile is one of fixed columns. rc: 0 or the read error.
bool FindDelimitedSettings(std::string_view providerName, DelimitedSettings& out, int& rc);
inline bool FindDelimitedSettings(std::string_view providerName, DelimitedSettings& out) {
  int rc = 0;
  return FindDelimitedSettings(providerName, out, rc);
}
// Stores the settings under their provider name (replacing the record of
// `oldName` when given and that of the same name); with `settings` null
// the records of both names go. The file is rewritten whole and renamed
// over the old one. 0 or a DOS-style error number.
int StoreDelimitedSettings(std::string_view oldName, const DelimitedSettings* settings);

// Splits a line at the separator; with a quote character, a field that
// starts with it runs to its closing quote (a doubled quote inside stands
// for one) and may hold the separator. Blanks around fields are kept.
std::vector<std::string> SplitDelimited(std::string_view line, char separator, char quote);
// Field n (1 the first) of a line split as SplitDelimited does, into `out`
// (empty when the line has fewer fields).
void DelimitedField(std::string_view line, char separator, char quote, int n, std::string& out);

// Reads a date in the order of `format` (its T, M and J): with separators
// in the template the parts are apart by any one non-digit ("1.6.2024",
// "2024-06-01", "06/01/2024"); without ("JJJJMMTT") the text is cut by
// position. A year has four digits, or two where the template has two
// (69..99 are 1969..1999, 00..68 are 2000..2068). Result "TT.MM.JJJJ" or ""
// when the text does not have the form (the date itself is not checked).
std::string DelimitedDateText(std::string_view text, std::string_view format);

// True when DelimitedDateText reads dates of the template `format`.
bool DelimitedDateFormatReadable(std::string_view format);

// Reads a number whose decimal mark is `decimal` (',' or '.'); the other of
// the two is a grouping mark, taken only between groups of exactly three
// digits ("1.061,20", "18.300"; never "947,26" with decimal '.'). Blanks
// around it are skipped; a sign may lead. False when the text is no such
// number.
bool ReadGroupedNumber(std::string_view text, char decimal, double& value);

// The date forms a delimited profile may name, as "TT.MM.JJJJ" is written
// by users, and the profile template of each.
struct DateForm {
  std::string_view Name;      // "TT.MM.JJJJ"
  std::string_view Template;  // "TT/MM/JJJJ"
};
inline constexpr DateForm kDateForms[] = {{"TT.MM.JJJJ", "TT/MM/JJJJ"}, {"TT.MM.JJ", "TT/MM/JJ"},
                                          {"JJJJ-MM-TT", "JJJJ/MM/TT"}, {"MM/TT/JJJJ", "MM/TT/JJJJ"},
                                          {"MM/TT/JJ", "MM/TT/JJ"},     {"JJJJMMTT", "JJJJMMTT"}};
// The template of a form name ("" when it is none of them).
std::string_view DateFormTemplate(std::string_view name);

}  // namespace zov
