// The program's settings file "zov.ini" in the data folder: lines
// "KEY=VALUE", '#' starts a comment line. Keys "A:" to "Z:" map drive
// letters to directories (for example "A:=/media/usb"); every other key is
// kept for the part of the program that reads it (for example "LPT1=...").
// Keys are matched without regard to case; values are kept as written
// (text of the system, UTF-8), surrounding blanks removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// ---- whose settings count
// The user's own settings file "$XDG_CONFIG_HOME/zov/zov.ini" (without
// XDG_CONFIG_HOME: "~/.config/zov/zov.ini"); every line of it counts. A data
// folder's "zov.ini" is data that may come from anyone: a line that would
// run a command or write outside the folder (a printer target "command:",
// "file:", "device:", a bare path, "pdf:" outside the folder) and a drive
// letter count only once the user agreed to that line for that folder.
std::string UserSettingsFolder();
std::string UserSettingsPath();

// A line of a data folder's settings file held back.
struct HeldSetting {
  std::string Key, Value;
  int Answer = -1;  // the user's stored answer: 1 use it, 0 do not, -1 not asked yet
  std::string Line() const { return Key + "=" + Value; }
};
// True when a line of the data folder folderOs (its real path) can do no
// harm there.
bool FolderSettingHarmless(std::string_view key, std::string_view value, const std::string& folderOs);
// Reads the settings file of the data folder folderOs (the current
// directory): the harmless lines are applied as LoadSettings does, every
// other line is applied only when the user's stored answer for it is
// "yes"; the lines not applied come back in `held` with their answers.
// 0 or the error number of reading the file (2 when there is none).
[[nodiscard]] int LoadFolderSettings(const std::string& path, const std::string& folderOs,
                                     std::vector<HeldSetting>& held);
// Stores the user's answer for a line of a data folder, outside the folder
// (UserSettingsFolder()/"datenordner.txt", keyed by the folder's real path
// and the line). 0 or a DOS-style error number.
[[nodiscard]] int RememberFolderSetting(const std::string& folderOs, const HeldSetting& setting, bool use);

}  // namespace zov
