// Screen header, status line, message box and yes/no question.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zov {

// The lines of a message box: line 0 is the box title, lines 1 to 4 the
// text (CP437, up to 50 chars); an empty line leaves its row out.
using MessageText = std::array<std::string, 5>;

void ScreenHeader(std::string_view title);
void StatusLine(std::string_view text, std::string_view highlights);
void ShowMessage(const MessageText& lines);
// answer in: the preselected button (true = first); out: the choice.
void AskYesNo(std::string_view question, std::string_view firstButton, std::string_view secondButton,
              bool& answer);

// Keeps the screen as it is (a result shown) until a key is pressed or the
// left button clicked; the status line says so.
void WaitForAnyKey();

// Shows a message box of these lines (a convenience for the dialogs).
void ShowMessageLines(std::string_view title, std::string_view l1, std::string_view l2 = {},
                      std::string_view l3 = {}, std::string_view l4 = {});
// "   Ja" / "  Nein" question; returns the choice.
bool AskJaNein(std::string_view question, bool preselectJa);

}  // namespace zov
