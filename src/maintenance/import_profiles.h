// Import profiles: the column layout of one provider's text files, kept in
// "CONFIG.BTX" (current directory, 45-byte records without header), and
// the dialogs that create, change and delete them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "maintenance/delimited_profiles.h"
#include "store/data_set.h"
#include "store/float48.h"

namespace zov {

// Little-endian signed 32-bit field inside a record.
struct ProfileInt32 {
  std::uint8_t Bytes[4] = {0, 0, 0, 0};
  std::int32_t Get() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bytes[0]) |
                                     static_cast<std::uint32_t>(Bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(Bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(Bytes[3]) << 24);
  }
  void Set(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) Bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
};

struct ImportProfile {
  CountedString<25> ProviderName;  // as typed, padded with blanks to 25
  std::uint8_t DateColumn = 0;     // 0: the lines carry no date
  CountedString<10> DateFormat;    // "T" day, "M" month, "J" year, "/" or blank skip
  std::uint8_t WpkColumn = 0;      // 0: the lines carry no WPK
  std::uint8_t PriceFromColumn = 0;
  std::uint8_t PriceToColumn = 0;
  ProfileInt32 StartLine;          // first line to process, 1 = start of file
};

static_assert(sizeof(ImportProfile) == 45 && alignof(ImportProfile) == 1);
static_assert(offsetof(ImportProfile, DateColumn) == 26);
static_assert(offsetof(ImportProfile, DateFormat) == 27);
static_assert(offsetof(ImportProfile, WpkColumn) == 38);
static_assert(offsetof(ImportProfile, PriceFromColumn) == 39);
static_assert(offsetof(ImportProfile, PriceToColumn) == 40);
static_assert(offsetof(ImportProfile, StartLine) == 41);

inline constexpr std::size_t kImportProfileSize = 45;
// The name the program opens; an existing file is found in any case.
inline constexpr std::string_view kProfileFileName = "Config.BTX";
// Scratch file of the current directory (also the import's).
inline constexpr std::string_view kScratchFileName = "TempZov.~~~";

// A new profile: 25 blanks as name, 10 blanks as format, columns 0,
// start line 1.
ImportProfile MakeNewProfile();

// The open profile file.
struct ProfileFile {
  int Fd = -1;
  std::string OsPathName;
  ProfileFile() = default;
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  ~ProfileFile();
  bool IsOpen() const { return Fd >= 0; }
};

// The data set's profile file, the one of the running dialog (opened by
// the dialog or by PickProfile, closed by the dialog); created closed on
// first use.
ProfileFile& ImportProfiles(DataSet& data);

// Creates an empty "Config.BTX" in the current directory when no file of
// that name (in any case) exists. 0 or a DOS-style error number.
int CreateEmptyProfileFileIfMissing();
// Opens the existing profile file for reading and writing. A file that was
// open is closed first. 0 or a DOS-style error number.
int OpenProfileFile(ProfileFile& file);
void CloseProfileFile(ProfileFile& file);
// Number of whole records.
int ProfileCount(std::int32_t& count, const ProfileFile& file);

// 100 when n is at or past the end (nothing read); else reads record n.
int ReadProfile(std::int32_t n, ImportProfile& profile, const ProfileFile& file);
// Writes the profile after the last whole record.
int AppendProfile(const ImportProfile& profile, ProfileFile& file);
// Overwrites record n.
int WriteProfileAt(std::int32_t n, const ImportProfile& profile, ProfileFile& file);
// Number of the first record whose trimmed upper-case name equals the
// trimmed upper-case name given (both cut to 25 characters); -1 when none.
// A read failure is reported with a message box.
std::int32_t FindProfile(std::string_view name, const ProfileFile& file);
// The file without record `skip`, written beside it as the scratch file,
// synced and renamed over it; the file is then open again. 0 or an error
// number (the old file stays as it was when the new one cannot be made).
int RemoveProfileRecord(std::int32_t skip, ProfileFile& file);

// True when every character is a blank, "/", "J", "M" or "T".
bool DateFormatValid(std::string_view format);
// A column field's number: leading and trailing blanks skipped, 0 when the
// text is not a whole number.
long ReadFieldNumber(std::string_view text);

// ---- Dialog steps

// The seven-field form at (column, row); key: the key that ended it. With
// `csv`, the cursor key Down on the seventh field leads on to three more
// (rows 13 to 15): separator (blank: fixed columns, ',', 'S' for ';' or
// 'T' for tab), decimal separator and whether fields may be quoted; csv->Separator
// is 0 for a profile of fixed columns.
void EditProfile(int column, int row, int firstField, ImportProfile& profile, int& key,
                 DelimitedSettings* csv = nullptr);
// Writes the seven field labels at column 3, rows 6 to 12 (with `csv` the
// three of the delimited listing on rows 13 to 15 too).
void WriteProfileLabels(bool csv = false);
// The profile's delimited settings (Separator 0 for fixed columns).
DelimitedSettings DelimitedSettingsOf(const ImportProfile& profile);
// The picker window over the profile file: name and record number of the
// chosen profile with key 13, or key 27 with an empty name. Opens the file
// itself and leaves it open.
void PickProfile(std::string& name, int& key, std::int32_t& record);
// Asks for a provider name at (column, row 6), F1 picks from the list.
// record: the chosen profile or -1; key: 27 for Esc.
void ChooseProfile(int column, std::int32_t& record, int& key);

// The dialogs behind the menu items "Anlegen BTX/ASCII-Konfig.", "Ändern
// BTX/ASCII-Konfig." and "Löschen BTX/ASCII-Konfig.".
void CreateProfile();
void ChangeProfile();
void DeleteProfile();

}  // namespace zov
