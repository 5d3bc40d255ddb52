// Small string and number routines shared by every layer. Strings are CP437.
// Pure computation: nothing here touches a file or the screen.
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

}  // namespace zov
