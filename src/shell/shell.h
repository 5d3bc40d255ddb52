// The program shell: start-up, menu bar and command dispatch.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace zov {

struct MenuEntry {
  std::string Text;  // CP437
  int HotKeyPos = 1;
};

struct Menu {
  MenuEntry Title;
  std::array<MenuEntry, 13> Items;  // 1-based
  int ItemCount = 0;
  int Width = 0;
};

extern std::array<Menu, 5> MenuTable;  // 1-based

struct MenuStateRecord {
  int CurrentMenu = 0;
  std::array<int, 5> SelectedItem{0, 1, 1, 1, 1};
  bool BarActive = false;
  bool DropDownOpen = false;
  char LastKey = 0;
  int KeyCode = 0;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
};
extern MenuStateRecord MenuState;

// Start-up options of this system.
struct ProgramOptions {
  std::string adapterArg;  // "HERC", "CGA", "EGA", "VGA" or ""
  std::string backend;     // "terminal", "window", "headless" or "" (choose)
  bool mouse = true;
  std::string dataDir;
  std::vector<std::string> driveMaps;  // "A=/media/usb"
  std::string printer;
  std::string graphics;  // --graphics: auto, kitty, sixel, iterm2, text
};
// Parses the command line; false (with a message) on a bad option.
bool ParseOptions(int argc, char** argv, ProgramOptions& options, std::string& message);

int RunProgram(int argc, char** argv);
// Reads the user's settings file and the data folder's (the current
// directory); the lines of the folder's file that count only with the
// user's agreement come back unless agreed to before (platform/settings.h).
std::vector<HeldSetting> LoadDataFolderSettings();
// LoadDataFolderSettings, then the options over them (drive letters,
// printer target, graphics); the held lines the options do not override
// come back.
std::vector<HeldSetting> ApplyProgramSettings(const ProgramOptions& options);
// Asks once about each held line not answered before ("Nein" preset),
// applies the agreed ones and remembers every answer for the folder.
void AskAboutFolderSettings(const std::vector<HeldSetting>& held);
// Starts the back end the options ask for; "" or a message for the user.
std::string StartBackend(const ProgramOptions& options);

// The pieces of the start-up and the loop, for tests and the program.
// Steps 1 to 10 of the start-up on the back end already installed;
// result 0 or the error number that ends the program.
int StartUp(const std::string& adapterArg);
void DrawDesktop();
void MenuLoop();
void RunCommand(int code);
void ShowAbout();
void ExitProgram(bool skipConfirm);
void FillMenuTable();
int ChooseAdapter(const std::string& adapterArg);

}  // namespace zov
