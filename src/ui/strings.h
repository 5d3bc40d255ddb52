// Small string and number routines shared by every dialog. Strings are CP437.
#pragma once

#include <string>
#include <string_view>

namespace zov {

// "a".."z" and the umlauts ä ö ü become upper case; everything else stays.
char UpCaseChar(char c);
std::string UpCaseStr(std::string_view s);
std::string TrimLeft(std::string_view s);   // removes leading blanks (code 32) only
std::string TrimRight(std::string_view s);  // removes trailing blanks only
std::string Trim(std::string_view s);
std::string AppendBlanks(int n, std::string_view s);
double Log10(double x);  // 0 for x <= 0
double Pow10(double x);
// True when a directory entry of that name exists (file or directory);
// the name is matched without regard to case.
bool FileExists(const std::string& name);

}  // namespace zov
