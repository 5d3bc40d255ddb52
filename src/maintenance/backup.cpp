#include "maintenance/backup.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/strings.h"
#include "maintenance/test_hooks.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "store/config.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/screen.h"

namespace zov {
namespace {

constexpr std::size_t kBlock = 2048;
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

// Compares the finished copy with its source once more, as the medium holds
// it (the page cache of the copy is dropped first). 0, -2 or an error number.
int CompareFiles(int src, int dst) {
  ForgetCachedData(dst);
  char a[kBlock], b[kBlock];
  for (std::int64_t off = 0;; off += static_cast<std::int64_t>(kBlock)) {
    long na = ReadBlock(src, a, kBlock, off);
    long nb = ReadBlock(dst, b, kBlock, off);
    if (na < 0) return static_cast<int>(-na);
    if (nb < 0) return static_cast<int>(-nb);
    if (na != nb || std::memcmp(a, b, static_cast<std::size_t>(na)) != 0) return kCopySameOrBad;
    if (na < static_cast<long>(kBlock)) return 0;
  }
}

// The block copy into the open scratch file: write, read back, compare.
int CopyBlocks(int src, int dst, CopyFault fault) {
  char block[kBlock], back[kBlock];
  int result = 0;
  for (std::int64_t p = 0; result == 0; p += static_cast<std::int64_t>(kBlock)) {
    long got = ReadBlock(src, block, kBlock, p);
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
    if (reread != got || std::memcmp(block, back, static_cast<std::size_t>(got)) != 0) result = kCopySameOrBad;
    if (got < static_cast<long>(kBlock)) break;
  }
  return result;
}

void PanelColours() {
  TextColor(ScreenPalette.DeskText);
  TextBackground(ScreenPalette.PanelBack);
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
  std::string_view d = Config.BackupDrive.View();
  return d.empty() ? ' ' : UpCaseChar(d[0]);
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

struct DialogState {
  std::uint8_t SavedAttr;
  bool PointerShown;
  DialogState() : SavedAttr(TextAttr()), PointerShown(MouseShown()) { HideMouse(); }
  ~DialogState() {
    Window(1, 1, 80, 25);
    SetTextAttr(SavedAttr);
    if (PointerShown) ShowMouse();
  }
};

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
  if (int rc = OpenFileForReading(srcOs, src); rc != 0) return rc;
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
  int result = CopyBlocks(src, dst, TakeFault(dstOs));
  if (result == 0) result = SyncFile(dst);
  if (result == 0) result = CompareFiles(src, dst);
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

void BackupFiles() {
  DialogState state;
  StatusLine("                    der Titel- und der Kursdateien ", "         Sichern ");
  ScreenHeader("Datensicherung");
  OpenPanel();
  char lastKey = ' ';
  int row = 1;
  const std::string drive(Config.BackupDrive.View());
  MessageLines = {"", "Bitte leere formatierte Diskette in Laufwerk " + drive, "einlegen.", "", ""};
  ShowMessage();
  // The files are copied under the lock: no other process writes them
  // halfway through the copy.
  DataFolderLock lock;
  if (!LockForWriting(lock)) return;
  PrepareBackupFolder(BackupLetter());
  StatusLine("         Abbruch der Datensicherung mit ", "                                        <ESC>");

  bool stop = false;
  int copied = 0;
  bool lineUsed = false;  // the report row holds a report that stays
  // One file: copied again after a failure until it succeeds or the user
  // breaks off.
  auto backUp = [&](const std::string& dir, const std::string& name) {
    for (;;) {
      int result = CopyFile(Trim(dir) + name, drive + name);
      Window(3, 10, 77, 20);
      PanelColours();
      GotoXY(2, row);
      ReportCopy(name, result);
      lineUsed = result != kCopyNoMedium && result != kCopySameOrBad && result != kCopyDiskFull;
      if (result == 0) ++copied;
      PollKey(lastKey);
      if (result != 0 || lastKey == kKeyEsc) {
        AskYesNo("Datensicherung abbrechen ", "   Ja", "  Nein", stop);
      } else {
        AdvanceRow(row);
        lineUsed = false;
      }
      if (result == 0 || stop) return;
    }
  };

  if (Titles.Head) backUp(DirectoryPrefix(Config.TitlePath.View()), std::string(kTitleFileName));
  for (TitleNode* t = Titles.Head; t && !stop; t = t->Next) {
    std::string name = t->DosName.Str() + std::string(kPriceFileExtension);
    if (!DosNameSafe(t->DosName.View())) {
      // A name that would leave its directory is not copied anywhere.
      Window(3, 10, 77, 20);
      PanelColours();
      GotoXY(2, row);
      ReportCopy(name, 2);
      lineUsed = true;
      AskYesNo("Datensicherung abbrechen ", "   Ja", "  Nein", stop);
      continue;
    }
    backUp(DirectoryPrefix(Config.PricePath.View()), name);
  }
  ShowCount(row, lineUsed, copied, "gesichert");
}

void RestoreFiles() {
  DialogState state;
  StatusLine("                    der Titel- und der Kursdateien ", "    Wiedereinlagern ");
  ScreenHeader("Datenwiedereinlagern");
  OpenPanel();
  const std::string drive(Config.BackupDrive.View());
  MessageLines = {"", "Bitte die Datensicherungsdiskette in Laufwerk " + drive, "einlegen.", "", ""};
  ShowMessage();
  StatusLine("         Abbruch der Datenwiedereinlagerung mit ",
             "                                                <ESC>");

  // A drive without its folder is a drive without a diskette.
  const std::string driveDir = HasDriveLetter(drive) ? DriveOsDirectory(BackupLetter()) : std::string();
  if (driveDir.empty()) {
    ReportCopy("", kCopyNoMedium);
    return;
  }

  const std::string titleName(kTitleFileName);
  const bool withTitleFile = !ResolveExistingPath(drive + titleName).empty();
  // The price files of the medium, in name order.
  std::vector<std::string> names;
  std::vector<FolderEntry> entries;
  if (ListFolder(driveDir, entries) == 0) {
    for (const FolderEntry& e : entries) {
      bool lossy = false;
      std::string cp = Utf8ToCp437(e.Name, '?', &lossy);
      std::string up = UpCaseStr(cp);
      if (lossy || up.size() <= 4 || up.compare(up.size() - 4, 4, ".KRS") != 0) continue;
      if (!e.IsFile || e.IsLink) continue;
      names.push_back(cp);
    }
  }
  std::sort(names.begin(), names.end());

  // The files of the medium take the place of the data set's own: only
  // after the user agreed.
  char lastKey = ' ';
  int row = 1;
  int copied = 0;
  bool lineUsed = false;
  if (!withTitleFile && names.empty()) {
    ShowCount(row, lineUsed, copied, "eingelagert");
    return;
  }
  if (!AskJaNein(withTitleFile ? "Titeldatei und Kursdateien überschreiben ?"_cp : "Kursdateien überschreiben ?"_cp,
                 false)) {
    ShowCount(row, lineUsed, copied, "eingelagert");
    return;
  }
  DataFolderLock lock;
  if (!LockForWriting(lock)) return;

  if (withTitleFile) {
    int result = CopyFile(drive + titleName, DirectoryPrefix(Config.TitlePath.View()) + titleName);
    Window(3, 10, 77, 20);
    PanelColours();
    GotoXY(2, row);
    ReportCopy(titleName, result);
    // Without the title file the price files would not fit the titles.
    if (result != 0) {
      ShowCount(row, result > 0 && result != kCopyDiskFull, copied, "eingelagert");
      return;
    }
    ++copied;
    row = 2;
  }

  bool stop = false;
  for (const std::string& name : names) {
    int result = CopyFile(drive + name, DirectoryPrefix(Config.PricePath.View()) + name);
    Window(3, 10, 77, 20);
    PanelColours();
    GotoXY(2, row);
    ReportCopy(name, result);
    lineUsed = result != kCopyNoMedium && result != kCopySameOrBad && result != kCopyDiskFull;
    if (result == 0) ++copied;
    PollKey(lastKey);
    if (result != 0 || lastKey == kKeyEsc) {
      AskYesNo("Datenwiedereinlagerung abbrechen ?", "   Ja", "  Nein", stop);
      if (stop) break;
    } else {
      AdvanceRow(row);
      lineUsed = false;
    }
  }
  if (LoadTitleList() != 0)
    ShowMessageLines("Titeldatei nicht lesbar", "   Die Titeldatei TITEL.DAT kann nicht gelesen",
                     std::string("   werden. Sie bleibt unverändert; Titel und"_cp),
                     std::string("   Kurse sind nicht verfügbar."_cp));
  ShowCount(row, lineUsed, copied, "eingelagert");
}

}  // namespace zov
