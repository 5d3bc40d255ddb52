// The program shell: start-up, menu bar and command dispatch.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/settings.h"
#include "ui/screen.h"

namespace zov {

// One item of a drop-down menu: its label (CP437), the place of its hot
// key in the label (1-based) and what it runs.
struct MenuItem {
  std::string_view Label;
  int HotKeyPos = 1;
  void (*Run)() = nullptr;
};

struct Menu {
  std::string_view Title;  // CP437
  int HotKeyPos = 1;       // Alt and the letter there open the menu
  std::span<const MenuItem> Items;
  char OtherAltLetter = 0;  // a second letter that opens it with Alt (0: none)
  // The drop-down's inner width: its longest label.
  constexpr int Width() const {
    std::size_t w = 0;
    for (const MenuItem& i : Items) w = std::max(w, i.Label.size());
    return static_cast<int>(w);
  }
};

// The menu bar from left to right; each menu's items from the top.
const std::array<Menu, 4>& MenuBar();

// The bar's state; menus and items counted from 1 (0: none).
struct MenuStateRecord {
  int CurrentMenu = 0;
  std::array<int, 5> SelectedItem{0, 1, 1, 1, 1};
  bool BarActive = false;
  bool DropDownOpen = false;
  char LastKey = 0;
  int KeyCode = 0;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// What the shell itself owns for the run: the menu bar's state and the
// screen under the menus.
struct ShellState {
  MenuStateRecord MenuState;
  ScreenCopy BaseScreen;  // the desk as the start drew it
  // When set, runs instead of the dialog behind a menu item (true: a
  // dialog ran). Only the tests set it.
  std::function<bool(const MenuItem&)> CommandOverride;
  // Told once the desk stands: the title and lines of a message, or empty.
  std::array<std::string, 4> StartUpProblem;
  void Reset() { *this = ShellState{}; }
};
ShellState& TheShell();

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

int RunProgram(int argc, char** argv);
// Reads the user's settings file and the data folder's (the current
// directory); the lines of the folder's file that count only with the
// user's agreement come back unless agreed to before (platform/files/settings.h).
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
void RunCommand(const MenuItem& item);
void ShowAbout();
void ExitProgram(bool skipConfirm);
int ChooseAdapter(const std::string& adapterArg);

}  // namespace zov
