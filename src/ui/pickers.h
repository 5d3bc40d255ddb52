// Picker windows: the 15-line list window, the title field with its
// picker, and the file picker.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zov {

struct TitleNode;

// A page of the list window: its title (CP437, with its frame joints) and
// lines 1 to 15 (index 0 unused).
struct ListPage {
  std::string Title;
  std::array<std::string, 16> Lines;
};

// A cell of the text screen (1-based).
struct Point {
  int X = 1;
  int Y = 1;
};

// How the list window was left: Key 13 (Line chosen), 27, 72, 73, 80 or
// 81; Line 1 to 15, the line highlighted at the end.
struct ListChoice {
  int Key = 0;
  int Line = 1;
};

// Shows the page with the window's top-left corner at topLeft.
ListChoice ListWindow(const ListPage& page, Point topLeft);

// The standard title question: name field at (x, y); filter 'J', 'N' or
// ' '. title in: offered title (may be null); out: chosen title or null.
void SelectTitle(int x, int y, char filter, TitleNode*& title, std::string& name, int& key);

// Picks a file by walking drives and directories. mask: directory path and
// pattern. Returns key 13 with the full name, or 27 and "".
void PickFile(std::string_view mask, int& key, std::string& fileName);

}  // namespace zov
