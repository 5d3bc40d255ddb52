// The program's settings file "zov.ini" in the data folder: lines
// "KEY=VALUE", '#' starts a comment line. Keys "A:" to "Z:" map drive
// letters to directories (for example "A:=/media/usb"); every other key is
// kept for the part of the program that reads it (for example "LPT1=...").
// Keys are matched without regard to case; values are kept as written
// (text of the system, UTF-8), surrounding blanks removed.
#pragma once

#include <string>
#include <string_view>

namespace zov {

inline constexpr const char* kSettingsFileName = "zov.ini";

// Reads a settings file (operating-system path) and applies it: drive keys
// map their letters, the others are stored. 0, or the DOS-style error
// number of opening or reading it (2 when it does not exist).
[[nodiscard]] int LoadSettings(const std::string& path);
// The value of a key, "" when it is not set.
std::string SettingValue(std::string_view key);
// Sets a key as a line of the file would (command-line overrides); a drive
// key maps its letter at once.
void SetSetting(std::string_view key, std::string_view value);
// Forgets every stored key (drive mappings stay as they are).
void ClearSettings();

}  // namespace zov
