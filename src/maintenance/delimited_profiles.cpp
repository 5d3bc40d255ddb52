#include "maintenance/delimited_profiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "platform/files/files.h"
#include "store/dates.h"

namespace zov {
namespace {

std::string NameKey(std::string_view name) {
  return UpCaseStr(Trim(name.substr(0, std::min<std::size_t>(name.size(), 25))));
}

// Every whole record of the file; an absent file holds none.
int ReadAllSettings(std::vector<DelimitedSettings>& out, std::string& osPath) {
  out.clear();
  osPath = ResolveExistingPath(kDelimitedFileName);
  if (osPath.empty()) {
    osPath = OsPath(kDelimitedFileName);
    return 0;
  }
  int fd = -1;
  if (int rc = OpenFileForReading(osPath, fd); rc != 0) return rc;
  int rc = 0;
  for (std::int64_t at = 0;; at += kDelimitedSettingsSize) {
    DelimitedSettings s;
    std::size_t got = 0;
    rc = ReadAt(fd, &s, kDelimitedSettingsSize, at, got);
    if (rc != 0 || got != kDelimitedSettingsSize) break;
    out.push_back(s);
  }
  (void)CloseFile(fd);  // only read
  return rc;
}

}  // namespace

bool FindDelimitedSettings(std::string_view providerName, DelimitedSettings& out, int& rc) {
  std::vector<DelimitedSettings> all;
  std::string os;
  rc = ReadAllSettings(all, os);
  std::string key = NameKey(providerName);
  for (const DelimitedSettings& s : all)
    if (NameKey(s.ProviderName.View()) == key) {
      out = s;
      return true;
    }
  return false;
}

int StoreDelimitedSettings(std::string_view oldName, const DelimitedSettings* settings) {
  std::vector<DelimitedSettings> all;
  std::string os;
  int rc = ReadAllSettings(all, os);
  if (rc != 0) return rc;
  std::string oldKey = NameKey(oldName);
  std::string newKey = settings ? NameKey(settings->ProviderName.View()) : std::string();
  std::vector<DelimitedSettings> keep;
  bool placed = false;
  for (const DelimitedSettings& s : all) {
    std::string k = NameKey(s.ProviderName.View());
    bool replace = (!oldKey.empty() && k == oldKey) || (settings && k == newKey);
    if (!replace) {
      keep.push_back(s);
    } else if (settings && !placed) {
      keep.push_back(*settings);  // the record keeps its place in the file
      placed = true;
    }
  }
  if (settings && !placed) keep.push_back(*settings);
  if (!settings && keep.size() == all.size()) return 0;  // nothing to take out
  return WriteFileAtomic(os, keep.data(), keep.size() * kDelimitedSettingsSize);
}

namespace {

// Walks the fields of a delimited line: `field(k, text, quoted)` for field
// k (from 1), where a quoted field's text is what stands between its quotes
// (a doubled quote still doubled, see AppendUnquoted). Anything after a
// closing quote up to the separator is dropped. `field` returns false to
// stop the walk.
template <typename Field>
void WalkFields(std::string_view line, char separator, char quote, Field field) {
  std::size_t i = 0;
  for (int k = 1;; ++k) {
    // Blanks before an opening quote do not stop it from opening.
    std::size_t j = i;
    while (j < line.size() && line[j] == ' ' && separator != ' ') ++j;
    std::string_view text;
    bool quoted = false;
    if (quote != 0 && j < line.size() && line[j] == quote) {
      quoted = true;
      i = j + 1;
      const std::size_t from = i;
      while (i < line.size()) {
        if (line[i] == quote) {
          if (i + 1 < line.size() && line[i + 1] == quote) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      text = line.substr(from, i - from);
      while (i < line.size() && line[i] != separator) ++i;  // anything after the closing quote
    } else {
      const std::size_t from = i;
      while (i < line.size() && line[i] != separator) ++i;
      text = line.substr(from, i - from);
    }
    if (!field(k, text, quoted) || i >= line.size()) return;
    ++i;  // the separator
  }
}

// A quoted field's text with each doubled quote made one.
void AppendUnquoted(std::string_view text, char quote, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) ++i;
  }
}

}  // namespace

std::vector<std::string> SplitDelimited(std::string_view line, char separator, char quote) {
  std::vector<std::string> fields;
  WalkFields(line, separator, quote, [&](int, std::string_view text, bool quoted) {
    fields.emplace_back();
    if (quoted) AppendUnquoted(text, quote, fields.back());
    else fields.back().assign(text);
    return true;
  });
  return fields;
}

void DelimitedField(std::string_view line, char separator, char quote, int n, std::string& out) {
  out.clear();
  WalkFields(line, separator, quote, [&](int k, std::string_view text, bool quoted) {
    if (k != n) return true;
    if (quoted) AppendUnquoted(text, quote, out);
    else out.assign(text);
    return false;
  });
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string DelimitedDateText(std::string_view text, std::string_view format) {
  // The parts of the template in their order, with their lengths; a
  // template without separators ("JJJJMMTT") is cut by position.
  char order[3];
  std::size_t width[3] = {0, 0, 0};
  int parts = 0;
  bool separated = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != 'T' && c != 'M' && c != 'J') {
      separated = true;
      continue;
    }
    if (i == 0 || format[i - 1] != c) {
      if (parts == 3) return {};
      order[parts++] = c;
    }
    ++width[parts - 1];
  }
  if (parts != 3) return {};
  std::string_view t = TrimBlanks(text);
  std::string_view part[3];
  if (separated) {
    // Three runs of digits, each apart from the next by one other character.
    std::size_t i = 0;
    for (int k = 0; k < 3; ++k) {
      std::size_t from = i;
      while (i < t.size() && IsDigit(t[i])) ++i;
      if (i == from) return {};
      part[k] = t.substr(from, i - from);
      if (k < 2) {
        if (i >= t.size()) return {};
        ++i;  // the separator
      }
    }
    if (i != t.size()) return {};
  } else {
    if (t.size() != width[0] + width[1] + width[2]) return {};
    for (char c : t)
      if (!IsDigit(c)) return {};
    part[0] = t.substr(0, width[0]);
    part[1] = t.substr(width[0], width[1]);
    part[2] = t.substr(width[0] + width[1]);
  }
  int day = -1, month = -1, year = -1;
  for (int k = 0; k < 3; ++k) {
    std::string_view p = part[k];
    if (order[k] == 'J') {
      // A year of two digits only where the template has two: "98" under
      // JJJJ is no year.
      if (p.size() == 4) year = DigitsValue(p);
      else if (p.size() == 2 && width[k] == 2) year = ListingYear(DigitsValue(p));
      else return {};
    } else {
      if (p.size() > 2) return {};
      (order[k] == 'T' ? day : month) = DigitsValue(p);
    }
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
  return buf;
}

bool DelimitedDateFormatReadable(std::string_view format) {
  // A date written in the form itself must read.
  std::string sample(format);
  for (char& c : sample) c = c == 'T' || c == 'M' ? '1' : c == 'J' ? '2' : '/';
  return !DelimitedDateText(sample, format).empty();
}

bool ReadGroupedNumber(std::string_view text, char decimal, double& value) {
  const char group = decimal == ',' ? '.' : ',';
  std::string_view t = TrimBlanks(text);
  // The digits as strtod reads them, on the stack: no line of a listing
  // costs a heap allocation.
  char buf[80];
  std::size_t n = 0;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) buf[n++] = t[i++];
  std::size_t intDigits = 0, groupDigits = 0;
  bool grouped = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (IsDigit(c)) {
      if (n + 2 >= sizeof buf) return false;
      buf[n++] = c;
      ++intDigits;
      ++groupDigits;
    } else if (c == group) {
      // Between groups of exactly three digits only: "1.061", never "94.7".
      if (grouped ? groupDigits != 3 : (groupDigits == 0 || groupDigits > 3)) return false;
      grouped = true;
      groupDigits = 0;
    } else {
      break;
    }
  }
  if (grouped && groupDigits != 3) return false;
  std::size_t fracDigits = 0;
  if (i < t.size() && t[i] == decimal) {
    buf[n++] = '.';
    for (++i; i < t.size() && IsDigit(t[i]); ++i) {
      if (n + 2 >= sizeof buf) return false;
      buf[n++] = t[i];
      ++fracDigits;
    }
    if (fracDigits == 0) return false;
  }
  if (i != t.size() || intDigits + fracDigits == 0) return false;
  buf[n] = 0;
  value = std::strtod(buf, nullptr);
  return true;
}

std::string_view DateFormTemplate(std::string_view name) {
  std::string key = UpCaseStr(Trim(name));
  for (const DateForm& f : kDateForms)
    if (f.Name == key) return f.Template;
  return {};
}

}  // namespace zov
