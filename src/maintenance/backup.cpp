#include "maintenance/backup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/strings.h"
#include "maintenance/test_hooks.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/files.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {
namespace {

constexpr std::size_t kBlock = 2048;
// A copy looks for Esc after this many bytes.
constexpr std::int64_t kKeyPollBytes = 512 * 1024;
constexpr char kKeyEsc = static_cast<char>(key::kEsc);
constexpr int kPanelRows = 11;

CopyFault g_fault = CopyFault::None;
std::string g_faultTarget;
std::function<long long(char)> g_freeQuery;

long long FreeBytesOfDrive(char letter) { return g_freeQuery ? g_freeQuery(letter) : DriveFreeBytes(letter); }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool HasDriveLetter(std::string_view path) { return path.size() >= 2 && path[1] == ':' && IsLetter(path[0]); }

// Free space for a target: a drive letter A to G asks that drive, any other
// letter the current drive (a letter that names no directory has no medium);
// a path without a letter asks the file system that holds its directory.
long long TargetFreeSpace(std::string_view target, const std::string& targetOs) {
  if (HasDriveLetter(target)) {
    char letter = UpCaseChar(target[0]);
    if (letter >= 'A' && letter <= 'G') return FreeBytesOfDrive(letter);
    if (DriveOsDirectory(letter).empty()) return -1;
    return FreeBytesOfDrive(CurrentDrive());
  }
  if (!g_freeQuery) {
    std::size_t slash = targetOs.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : targetOs.substr(0, slash));
    long long free = FreeBytesAt(dir);
    if (free >= 0) return free;
  }
  return FreeBytesOfDrive(CurrentDrive());
}

CopyFault TakeFault(const std::string& targetOs) {
  if (g_fault == CopyFault::None) return CopyFault::None;
  std::string upTarget = UpCaseStr(targetOs), upName = UpCaseStr(g_faultTarget);
  if (upTarget.size() < upName.size() || upTarget.compare(upTarget.size() - upName.size(), upName.size(), upName) != 0)
    return CopyFault::None;
  CopyFault f = g_fault;
  g_fault = CopyFault::None;
  return f;
}

// Reads a block at off: the count read, or -(DOS error number).
long ReadBlock(int fd, char* buf, std::size_t size, std::int64_t off) {
  std::size_t got = 0;
  int rc = ReadAt(fd, buf, size, off, got);
  return rc != 0 ? -static_cast<long>(rc) : static_cast<long>(got);
}

// True when Esc waits among the keys typed during a copy; other keys are
// dropped (the copy has no use for them).
bool EscDuringCopy(std::int64_t done) {
  if (done == 0 || done % kKeyPollBytes != 0) return false;
  while (KeyPressed())
    if (ReadKeyCode() == key::kEsc) return true;
  return false;
}

// Compares the finished copy with the first `size` bytes of its source
// once more, as the medium holds it (the page cache of the copy is dropped
// first). 0, -2, -3 or an error number.
int CompareFiles(int src, int dst, std::int64_t size) {
  ForgetCachedData(dst);
  char a[kBlock], b[kBlock];
  for (std::int64_t off = 0; off < size; off += static_cast<std::int64_t>(kBlock)) {
    if (EscDuringCopy(off)) return kCopyStopped;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - off, kBlock));
    long na = ReadBlock(src, a, want, off);
    long nb = ReadBlock(dst, b, want, off);
    if (na < 0) return static_cast<int>(-na);
    if (nb < 0) return static_cast<int>(-nb);
    if (na != nb || std::memcmp(a, b, static_cast<std::size_t>(na)) != 0) return kCopySameOrBad;
    if (na < static_cast<long>(want)) return 0;
  }
  // Nothing may follow in the copy.
  long tail = ReadBlock(dst, b, 1, size);
  if (tail < 0) return static_cast<int>(-tail);
  return tail == 0 ? 0 : kCopySameOrBad;
}

// The block copy of the first `size` bytes into the open scratch file:
// write, read back, compare.
int CopyBlocks(int src, int dst, std::int64_t size, CopyFault fault) {
  char block[kBlock], back[kBlock];
  for (std::int64_t p = 0; p < size; p += static_cast<std::int64_t>(kBlock)) {
    if (EscDuringCopy(p)) return kCopyStopped;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - p, kBlock));
    long got = ReadBlock(src, block, want, p);
    if (got < 0) return static_cast<int>(-got);
    if (fault == CopyFault::ShortWrite && got > 0) return kCopyDiskFull;
    if (got > 0) {
      int rc = WriteAt(dst, block, static_cast<std::size_t>(got), p);
      if (rc == kDiskFull) return kCopyDiskFull;
      if (rc != 0) return rc;
    }
    long reread = ReadBlock(dst, back, static_cast<std::size_t>(got), p);
    if (reread < 0) return static_cast<int>(-reread);
    if (fault == CopyFault::ReadBackDiffers && reread > 0) back[0] = static_cast<char>(back[0] ^ 0x55);
    if (reread != got || std::memcmp(block, back, static_cast<std::size_t>(got)) != 0) return kCopySameOrBad;
    // A file that shrank while it was copied ends here.
    if (got < static_cast<long>(want)) break;
  }
  return 0;
}

void PanelColours() {
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.PanelBack);
}

void OpenPanel() {
  Window(3, 10, 77, 20);
  PanelColours();
  ClrScr();
}

// Reads a waiting key (both bytes of an extended one) into lastKey.
void PollKey(char& lastKey) {
  if (!KeyPressed()) return;
  const int code = ReadKeyCode();
  lastKey = key::IsExtended(code) ? '\0' : static_cast<char>(code);
}

// After a good report the next one goes a line lower; from the panel's last
// line on, the panel scrolls up instead.
void AdvanceRow(int& row) {
  if (row > kPanelRows - 1) {
    PanelColours();
    GotoXY(1, 1);
    DelLine();
  } else {
    ++row;
  }
}

// The backup medium must be there like a diskette in its drive. Only the
// program's own default folder (a letter neither the settings file nor the
// command line mapped) is created when it is missing; a mapped folder that
// is missing (a medium that is not mounted) stays a drive that is not ready.
void PrepareBackupFolder(char letter) {
  std::string dir = DriveDirectory(letter);
  if (dir.empty() || !DriveOsDirectory(letter).empty()) return;
  if (!DriveIsDefault(letter)) return;
  std::string os = Cp437ToUtf8(dir);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  // A folder that cannot be made is a drive without a diskette: the copy
  // reports it.
  (void)MakeFolder(os);
}

char BackupLetter() {
  std::string_view d = Data().Config.BackupDrive.View();
  return d.empty() ? ' ' : UpCaseChar(d[0]);
}

// The program's own backup folder (a letter the user did not map) must be
// a real folder inside the data folder: a link planted under its name
// would carry the copies to wherever it points.
bool BackupFolderIsSound(char letter) {
  if (!DriveIsDefault(letter)) return true;
  std::string os = Cp437ToUtf8(DriveDirectory(letter));
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (IsLinkPath(os)) return false;
  return ResolveExistingPath(DriveDirectory(letter)).empty() || IsFolderPath(os);
}

void ReportUnsoundBackupFolder() {
  ShowMessageLines("Sicherungsordner unzulässig"_cp, "   Der Ordner backup im Datenordner ist ein",
                   std::string("   Verweis oder kein Ordner. Bitte durch einen"),
                   std::string("   echten Ordner ersetzen; nichts wird kopiert."_cp));
}

// The diskette message, with the folder the drive stands for as the file
// system names it (links resolved), before anything is copied.
void ShowDisketteMessage(std::string_view text, const std::string& drive) {
  const char letter = BackupLetter();
  std::string where = DriveOsDirectory(letter);
  where = where.empty() ? std::string(DriveDirectory(letter)) : Utf8ToCp437(where, '?');
  constexpr std::size_t kRoom = 40;
  if (where.size() > kRoom) where = "..." + where.substr(where.size() - (kRoom - 3));
  ShowMessage({"", std::string(text) + drive, "einlegen.", where.empty() ? "" : "(" + where + ")", ""});
}

// The size a copy of a file would take (0 when it cannot be opened: the
// copy itself then reports why).
std::int64_t CopySize(std::string_view cp437Path) {
  const std::string os = ResolveExistingPath(cp437Path);
  int fd = -1;
  if (os.empty() || OpenFileForReading(os, fd, ReadOpen::NoLink) != 0) return 0;
  std::int64_t size = 0;
  if (FileSize(fd, size) != 0) size = 0;
  (void)CloseFile(fd);  // only read
  return size;
}

struct PlannedCopy {
  std::string Source, Target;
};

// True when all copies fit on the target's medium one after another: each
// copy is made beside the file it replaces, which is freed only once the
// copy is complete. Checked once, before the first copy.
bool CopiesFit(const std::vector<PlannedCopy>& copies) {
  if (copies.empty()) return true;
  const long long room = TargetFreeSpace(copies.front().Target, OsPath(copies.front().Target));
  if (room < 0) return true;  // no medium: the first copy reports it
  long long need = 0, peak = 0;
  for (const PlannedCopy& c : copies) {
    need += CopySize(c.Source);
    peak = std::max(peak, need);
    need -= CopySize(c.Target);
  }
  if (peak < room) return true;
  ShowMessageLines("Zu wenig Platz", "   Die Dateien brauchen " + std::to_string(peak) + " Bytes,",
                   "   frei sind " + std::to_string(room) + " Bytes.", "   Es wird nichts kopiert.");
  return false;
}

// A name in the shape the screen can show: control bytes as '?', long
// names cut short.
std::string ShownName(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 40)) {
    auto b = static_cast<unsigned char>(c);
    out += b < 32 || b == 127 ? '?' : c;
  }
  return out;
}

// The end of a backup or restore: how many files went over, on the panel
// below the last report, kept on the screen until a key is pressed.
void ShowCount(int row, bool lastLineUsed, int files, std::string_view done) {
  Window(3, 10, 77, 20);
  PanelColours();
  if (lastLineUsed) AdvanceRow(row);
  GotoXY(2, row);
  Write(std::to_string(files) + (files == 1 ? " Datei " : " Dateien ") + std::string(done));
  ClrEol();
  WaitForAnyKey();
}


}  // namespace

void SetCopyFaultForTests(CopyFault fault, std::string_view targetName) {
  g_fault = fault;
  g_faultTarget = std::string(targetName);
}

void SetDriveFreeBytesForTests(std::function<long long(char)> query) { g_freeQuery = std::move(query); }

int CopyFile(std::string_view source, std::string_view target) {
  if (source == target) return kCopySameOrBad;
  const std::string srcOs = OsPath(source);
  const std::string dstOs = OsPath(target);
  // A target that the file system resolves to the source is the source.
  if (SameFile(srcOs, dstOs)) return kCopySameOrBad;

  int src = -1;
  if (int rc = OpenFileForReading(srcOs, src, ReadOpen::NoLink); rc != 0) return rc;
  std::int64_t size = 0;
  if (int rc = FileSize(src, size); rc != 0) {
    (void)CloseFile(src);  // only read
    return rc;
  }
  long long room = TargetFreeSpace(target, dstOs);
  if (static_cast<long long>(size) >= room) {
    (void)CloseFile(src);  // only read
    return room < 0 ? kCopyNoMedium : kCopyDiskFull;
  }
  // An unmapped drive letter would otherwise name a file in the current
  // directory.
  if (HasDriveLetter(target) && DriveOsDirectory(UpCaseChar(target[0])).empty()) {
    (void)CloseFile(src);  // only read
    return kCopyNoMedium;
  }

  // The copy is made under a scratch name of its own and renamed over the
  // target: a link planted under either name is replaced, never written
  // through.
  const std::string scratch = dstOs + ".tmp~";
  int dst = -1;
  if (int rc = OpenFileForWriting(scratch, WriteOpen::Scratch, dst); rc != 0) {
    (void)CloseFile(src);  // only read
    return rc == kDiskFull ? kCopyDiskFull : rc;
  }
  int result = CopyBlocks(src, dst, size, TakeFault(dstOs));
  if (result == 0) result = SyncFile(dst);
  if (result == 0) result = CompareFiles(src, dst, size);
  (void)CloseFile(src);  // only read
  if (int closed = CloseFile(dst); closed != 0 && result == 0) result = closed;
  if (result == 0) result = RenameFile(scratch, dstOs);
  if (result != 0) {
    (void)RemoveFile(scratch);  // best effort: the copy's error is the one reported
    return result == kDiskFull ? kCopyDiskFull : result;
  }
  SyncDirectoryOf(dstOs);
  return 0;
}

void ReportCopy(std::string_view name, int result) {
  switch (result) {
    case 0:
      Write("Datei " + std::string(name) + " kopiert");
      ClrEol();
      return;
    case kCopyNoMedium:
      ShowMessageLines("Kritischer Disketten/Plattenfehler", "   Entweder ist keine Diskette eingelegt, die ",
                       "   Diskette nicht formatiert oder es liegt ein ", "   Hardware-Fehler vor.",
                       "   Bitte überprüfen !"_cp);
      return;
    case kCopySameOrBad:
      ShowMessageLines("", "      Quell-und Zieldatei sind identisch !", "          Kopiervorgang wird beendet.");
      return;
    case kCopyStopped:
      Write("Datei " + std::string(name) + " nicht kopiert ! Abbruch mit <ESC>");
      ClrEol();
      return;
    case kCopyDiskFull:
      ShowMessageLines("Diskette/Platte voll ", "        Kein weiteres beschreiben möglich !"_cp,
                       "    Zum Fortfahren bitte leere und formatierte",
                       "      Diskette einlegen und danach bestätigen."_cp);
      return;
    default:
      Write("Datei " + std::string(name) + " nicht kopiert ! Fehler:" + FormatInt(result, 3));
      ClrEol();
      return;
  }
}

// The report panel of a copy pass: one row per file, the count of the
// files copied, and the key typed last.
struct CopyPanel {
  int Row = 1;
  int Copied = 0;
  bool LineUsed = false;  // the report row holds a report that stays
  char LastKey = ' ';

  // Reports `result` for `name` on the current row.
  void Report(std::string_view name, int result) {
    Window(3, 10, 77, 20);
    PanelColours();
    GotoXY(2, Row);
    ReportCopy(name, result);
  }
  // Copies one file and reports it; the copy's result.
  int Copy(std::string_view name, const std::string& from, const std::string& to) {
    int result = CopyFile(from, to);
    Report(name, result);
    LineUsed = result != kCopyNoMedium && result != kCopySameOrBad && result != kCopyDiskFull;
    if (result == 0) ++Copied;
    return result;
  }
  // After a copy that was not stopped: a failure or Esc asks whether to
  // break off (true), else the next row.
  bool AskStop(int result, std::string_view question) {
    PollKey(LastKey);
    bool stop = false;
    if (result != 0 || LastKey == kKeyEsc) {
      AskYesNo(question, "   Ja", "  Nein", stop);
    } else {
      AdvanceRow(Row);
      LineUsed = false;
    }
    return stop;
  }
};

void BackupFiles() {
  ScreenStateGuard state(KeepScreen::StateOnly, WindowAfter::WholeScreen);
  StatusLine("                    der Titel- und der Kursdateien ", "         Sichern ");
  ScreenHeader("Datensicherung");
  OpenPanel();
  CopyPanel panel;
  const std::string drive(Data().Config.BackupDrive.View());
  ShowDisketteMessage("Bitte leere formatierte Diskette in Laufwerk ", drive);
  if (!BackupFolderIsSound(BackupLetter())) {
    ReportUnsoundBackupFolder();
    return;
  }
  // The files are copied under the lock: no other process writes them
  // halfway through the copy.
  DataFolderLock lock;
  if (!LockForWriting(lock)) return;
  PrepareBackupFolder(BackupLetter());
  StatusLine("         Abbruch der Datensicherung mit ", "                                        <ESC>");

  std::vector<PlannedCopy> plan;
  if (Data().Titles.Head) {
    const std::string title(kTitleFileName);
    plan.push_back({Trim(DirectoryPrefix(Data().Config.TitlePath.View())) + title, drive + title});
  }
  for (TitleNode* t = Data().Titles.Head; t; t = t->Next) {
    if (!DosNameSafe(t->DosName.View())) continue;
    const std::string name = t->DosName.Str() + std::string(kPriceFileExtension);
    plan.push_back({Trim(DirectoryPrefix(Data().Config.PricePath.View())) + name, drive + name});
  }
  if (!CopiesFit(plan)) {
    ShowCount(panel.Row, false, 0, "gesichert");
    return;
  }

  bool stop = false;
  // One file: copied again after a failure until it succeeds or the user
  // breaks off.
  auto backUp = [&](const std::string& dir, const std::string& name) {
    for (;;) {
      int result = panel.Copy(name, Trim(dir) + name, drive + name);
      stop = result == kCopyStopped || panel.AskStop(result, "Datensicherung abbrechen ");
      if (result == 0 || stop) return;
    }
  };

  if (Data().Titles.Head) backUp(DirectoryPrefix(Data().Config.TitlePath.View()), std::string(kTitleFileName));
  for (TitleNode* t = Data().Titles.Head; t && !stop; t = t->Next) {
    std::string name = t->DosName.Str() + std::string(kPriceFileExtension);
    if (!DosNameSafe(t->DosName.View())) {
      // A name that would leave its directory is not copied anywhere.
      panel.Report(name, 2);
      panel.LineUsed = true;
      AskYesNo("Datensicherung abbrechen ", "   Ja", "  Nein", stop);
      continue;
    }
    backUp(DirectoryPrefix(Data().Config.PricePath.View()), name);
  }
  ShowCount(panel.Row, panel.LineUsed, panel.Copied, "gesichert");
}

void RestoreFiles() {
  ScreenStateGuard state(KeepScreen::StateOnly, WindowAfter::WholeScreen);
  StatusLine("                    der Titel- und der Kursdateien ", "    Wiedereinlagern ");
  ScreenHeader("Datenwiedereinlagern");
  OpenPanel();
  const std::string drive(Data().Config.BackupDrive.View());
  ShowDisketteMessage("Bitte die Datensicherungsdiskette in Laufwerk ", drive);
  StatusLine("         Abbruch der Datenwiedereinlagerung mit ",
             "                                                <ESC>");
  if (!BackupFolderIsSound(BackupLetter())) {
    ReportUnsoundBackupFolder();
    return;
  }

  // A drive without its folder is a drive without a diskette.
  const std::string driveDir = HasDriveLetter(drive) ? DriveOsDirectory(BackupLetter()) : std::string();
  if (driveDir.empty()) {
    ReportCopy("", kCopyNoMedium);
    return;
  }

  // The title file and the price files of the medium, in name order: only
  // regular files whose names stay inside the folder they are copied to;
  // the others are passed over, and the user is told which.
  CopyPanel panel;
  const std::string titleName(kTitleFileName);
  bool withTitleFile = false;
  std::vector<std::string> names;
  std::vector<FolderEntry> entries;
  if (ListFolder(driveDir, entries) == 0) {
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.Name < b.Name; });
    for (const FolderEntry& e : entries) {
      bool lossy = false;
      std::string cp = Utf8ToCp437(e.Name, '?', &lossy);
      std::string up = UpCaseStr(cp);
      const bool isTitleFile = up == UpCaseStr(titleName);
      const bool isPriceFile = up.size() > 4 && up.compare(up.size() - 4, 4, ".KRS") == 0;
      if (!isTitleFile && !isPriceFile) continue;
      // The check of the titles' price file names, on the whole name.
      const bool nameSound = !lossy && DosNameSafe(cp) && (isTitleFile || cp.size() > 4);
      if (nameSound && e.IsFile && !e.IsLink) {
        if (isTitleFile) withTitleFile = true;
        else names.push_back(cp);
        continue;
      }
      Window(3, 10, 77, 20);
      PanelColours();
      GotoXY(2, panel.Row);
      Write("Datei " + ShownName(cp) + std::string(" übergangen: "_cp) +
            std::string(nameSound ? "keine gewöhnliche Datei"_cp : "Name unzulässig"_cp));
      ClrEol();
      AdvanceRow(panel.Row);
    }
  }
  std::sort(names.begin(), names.end());

  std::vector<PlannedCopy> plan;
  if (withTitleFile) plan.push_back({drive + titleName, DirectoryPrefix(Data().Config.TitlePath.View()) + titleName});
  for (const std::string& name : names) plan.push_back({drive + name, DirectoryPrefix(Data().Config.PricePath.View()) + name});
  if (!withTitleFile && names.empty()) {
    ShowCount(panel.Row, panel.LineUsed, panel.Copied, "eingelagert");
    return;
  }
  if (!CopiesFit(plan)) {
    ShowCount(panel.Row, panel.LineUsed, panel.Copied, "eingelagert");
    return;
  }

  // The files of the medium take the place of the data set's own: only
  // after the user agreed.
  if (!AskJaNein(withTitleFile ? "Titeldatei und Kursdateien überschreiben ?"_cp : "Kursdateien überschreiben ?"_cp,
                 false)) {
    ShowCount(panel.Row, panel.LineUsed, panel.Copied, "eingelagert");
    return;
  }
  DataFolderLock lock;
  if (!LockForWriting(lock)) return;

  if (withTitleFile) {
    int result = CopyFile(plan.front().Source, plan.front().Target);
    panel.Report(titleName, result);
    // Without the title file the price files would not fit the titles.
    if (result != 0) {
      ShowCount(panel.Row, (result > 0 && result != kCopyDiskFull) || result == kCopyStopped, panel.Copied,
                "eingelagert");
      return;
    }
    ++panel.Copied;
    AdvanceRow(panel.Row);
  }

  for (const std::string& name : names) {
    int result = panel.Copy(name, drive + name, DirectoryPrefix(Data().Config.PricePath.View()) + name);
    if (result == kCopyStopped || panel.AskStop(result, "Datenwiedereinlagerung abbrechen ?")) break;
  }
  if (LoadTitleList() != 0)
    ShowMessageLines("Titeldatei nicht lesbar", "   Die Titeldatei TITEL.DAT kann nicht gelesen",
                     std::string("   werden. Sie bleibt unverändert; Titel und"_cp),
                     std::string("   Kurse sind nicht verfügbar."_cp));
  ShowCount(panel.Row, panel.LineUsed, panel.Copied, "eingelagert");
}

}  // namespace zov
