#include "maintenance/delimited_profiles.h"

#include <cstring>

#include "base/strings.h"
#include "platform/files.h"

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

std::vector<std::string> SplitDelimited(std::string_view line, char separator, char quote) {
  std::vector<std::string> fields;
  std::string field;
  std::size_t i = 0;
  for (;;) {
    field.clear();
    // Blanks before an opening quote do not stop it from opening.
    std::size_t j = i;
    while (j < line.size() && line[j] == ' ' && separator != ' ') ++j;
    if (quote != 0 && j < line.size() && line[j] == quote) {
      i = j + 1;
      while (i < line.size()) {
        if (line[i] == quote) {
          if (i + 1 < line.size() && line[i + 1] == quote) {
            field += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && line[i] != separator) ++i;  // anything after the closing quote
    } else {
      while (i < line.size() && line[i] != separator) field += line[i++];
    }
    fields.push_back(field);
    if (i >= line.size()) break;
    ++i;  // the separator
  }
  return fields;
}

std::string DelimitedDateText(std::string_view text, std::string_view format, int currentYear) {
  // The order of the three parts in the template.
  std::string order;
  for (char c : format)
    if ((c == 'T' || c == 'M' || c == 'J') && (order.empty() || order.back() != c)) order += c;
  if (order.size() != 3) return {};
  std::vector<std::string> parts;
  std::string cur;
  std::string t = Trim(text);
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      cur += c;
    } else {
      if (cur.empty()) return {};
      parts.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  if (parts.size() != 3) return {};
  std::string day, month, year;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'T') day = parts[k];
    else if (order[k] == 'M') month = parts[k];
    else year = parts[k];
  }
  if (day.size() > 2 || month.size() > 2 || (year.size() != 2 && year.size() != 4)) return {};
  if (day.size() == 1) day = "0" + day;
  if (month.size() == 1) month = "0" + month;
  if (year.size() == 2) year = std::to_string(currentYear).substr(0, 2) + year;
  return day + "." + month + "." + year;
}

std::string DelimitedPriceText(std::string_view text, char decimal) {
  std::string out;
  bool comma = text.find(',') != std::string_view::npos;
  for (char c : text) {
    if (decimal == ',' && comma) {
      if (c == '.') continue;
      out += c == ',' ? '.' : c;
    } else if (decimal == ',') {
      out += c;  // no comma: a point is the decimal point
    } else {
      if (c == ',') continue;
      out += c;
    }
  }
  return out;
}

std::string_view DateFormTemplate(std::string_view name) {
  std::string key = UpCaseStr(Trim(name));
  for (const DateForm& f : kDateForms)
    if (f.Name == key) return f.Template;
  return {};
}

}  // namespace zov
