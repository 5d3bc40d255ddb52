// Title maintenance: the dialogs of the "Datei" menu that create, change,
// delete and list the share titles, keeping TITEL.DAT, the title list and
// the price files in step.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/title_file.h"

namespace zov {

// Characters that may follow the seven-character base of a DosName, in
// the order they are tried.
inline constexpr std::string_view kDosNameSuffixes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The base of a new title's price file name: the first seven characters of
// the name, every character that may not stand in a file name replaced by
// an underscore.
std::string DosNameBase(std::string_view aktienname);
// The DosName of a new title: the base and the first suffix for which no
// price file exists in PricePath and no title of the list uses the name.
// False when every suffix is taken.
bool DeriveDosName(std::string_view aktienname, std::string& dosName);

// The four header lines of the title list (the last one empty).
extern const std::array<std::string_view, 4> kTitleListHeader;
// The two lines of a title in the title list.
void TitleListLines(const TitleRecord& rec, std::string& line1, std::string& line2);

// The seven-field title editor at (column, row), starting at field
// firstField (1 to 7). Returns the key that ended the editing; the edited
// texts are in rec.
int EditTitle(int column, int row, int firstField, TitleRecord& rec);

void NewTitle();     // 102 "Anlegen Titel"
void ChangeTitle();  // 103 "Ändern  Titel"
void DeleteTitle();  // 104 "Löschen Titel"
void PrintTitles();  // 105 "Drucken Titel"

}  // namespace zov
