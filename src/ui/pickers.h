// Picker windows: the 15-line list window, the title field with its
// picker, and the file picker.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zov {

struct TitleNode;

// The page shown by ListWindow: lines 1 to 15 (index 0 unused).
extern std::array<std::string, 16> ListPage;
// The window title of that page (CP437, with its frame joints), set by the
// picker that fills the page.
extern std::string ListPageTitle;

// Shows ListPage with its top-left corner at (x, y); key: 13 (line
// chosen), 27, 72, 73, 80, 81; line: 1 to 15.
void ListWindow(int x, int y, int& key, int& line);

// The standard title question: name field at (x, y); filter 'J', 'N' or
// ' '. title in: offered title (may be null); out: chosen title or null.
void SelectTitle(int x, int y, char filter, TitleNode*& title, std::string& name, int& key);

// Picks a file by walking drives and directories. mask: directory path and
// pattern. Returns key 13 with the full name, or 27 and "".
void PickFile(std::string_view mask, int& key, std::string& fileName);

}  // namespace zov
