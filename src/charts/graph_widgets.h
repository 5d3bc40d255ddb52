// Input widgets of the graphics screen, where the text-mode fields and
// pickers cannot be used: a one-line text field and a scrolling window of
// 15 titles. Both draw with the chart palette and keep the pointer's
// visibility and shape as they found them.
#pragma once

#include <string>
#include <string_view>

#include "store/lists.h"

namespace zov {

// Edits text in place in a field at (x, y) (pixels; the text is written
// with the justification the caller has set) of at most maxLength
// characters. The first typed character replaces the whole old text; Esc
// brings the old text back. Ends with Enter, Esc, Up, Down or F1 to F10
// (a left button press counts as Enter, a right one as F1); lastKey is the
// ending ChartKey modulo 300 (13, 27, ';' for F1 ... 'D' for F10, 'H' Up,
// 'P' Down). The insert mode is the program-wide one of the text fields.
void GraphLineEdit(int x, int y, int maxLength, char& lastKey, std::string& text);

// A window of 15 titles with its top left corner at (x, y). filter: ' ' all
// titles, 'J' index titles, 'N' shares. The list starts at the first
// title not below name (trailing blanks and one trailing '*' dropped).
// node: the chosen title, or null (Esc, or no title found).
void TitleWindow(int x, int y, char filter, std::string_view name, TitleNode*& node);

}  // namespace zov
