// Title maintenance: the dialogs of the "Datei" menu that create, change,
// delete and list the share titles, keeping TITEL.DAT, the title list and
// the price files in step.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/lists.h"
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

// ---- the rules of a title, for the dialogs and the commands alike ----

// True when a title of the list has this name (without regard to case).
bool TitleNameTaken(std::string_view name);
// The index flag of a typed text: 'J' or 'N' (typed in either case), 0
// for anything else.
char IndexFlag(std::string_view typed);

// What failed when a new title could not be stored.
enum class NewTitleFault { None, PriceFile, Record, Memory, MemoryAndRecord };
// Stores a new title (DosName set): its empty price file, its record, its
// node in the list. Either all three come into being or none does
// (MemoryAndRecord: the record could not be marked again and stays live).
NewTitleFault StoreNewTitle(const TitleRecord& rec, TitleNode*& node);
// Writes the record of a title, read last (ReadTitle of its RecordNumber)
// and changed, and then its node, sorted anew. 0 or the error number of
// the write (the node is then unchanged).
[[nodiscard]] Status StoreChangedTitle(TitleNode& node, const TitleRecord& rec);
// Marks a title's record deleted, takes its node out of the list (and
// frees it) and erases its price file.
enum class TitleRemoval { Removed, PriceFileKept, Failed };
TitleRemoval RemoveTitle(TitleNode* node);

// The four header lines of the title list (the last one empty).
extern const std::array<std::string_view, 4> kTitleListHeader;
// The two lines of a title in the title list.
void TitleListLines(const TitleRecord& rec, std::string& line1, std::string& line2);

// The seven-field title editor at (column, row), starting at field
// firstField (1 to 7). Returns the key that ended the editing; the edited
// texts are in rec.
int EditTitle(int column, int row, int firstField, TitleRecord& rec);

void NewTitle();     // menu item "Anlegen Titel"
void ChangeTitle();  // menu item "Ändern  Titel"
void DeleteTitle();  // menu item "Löschen Titel"
void PrintTitles();  // menu item "Drucken Titel"

}  // namespace zov
