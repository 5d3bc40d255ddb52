/*
 * Carries out the "title" command line, which adds, changes or deletes one title in a data folder
 * without the screen. AddTitleCommands declares the subcommands on a CLI11 App, and their
 * callbacks and option hooks fill one shared TitleCommandArgs, including a flag for each field
 * that was given. RunTitleCommand dispatches on the recorded kind. Each Run function opens the
 * folder, takes the command lock for the rest of the call, checks the input with the dialog's
 * rules, and reports in German on err. It returns kExitDone, kExitError, or kExitPassedOver when a
 * deletion leaves the price file behind.
 */
#include "shell/title_commands.h"

#include <CLI/CLI.hpp>

#include "base/strings.h"
#include "maintenance/import_profiles.h"
#include "maintenance/titles.h"
#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/files.h"
#include "shell/command_line.h"
#include "shell/command_lock.h"
#include "shell/command_support.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"

namespace zov {
namespace {

// A data folder for a new title: a folder that is missing is made, and an
// empty one is set up as the program's first start sets it up (parameter
// record, profile file, title file). False with a message.
bool SetUpDataFolder(DataSet& data, const std::string& dataDir, std::ostream& err) {
  // Only "add" creates a missing folder. The change into the folder comes before LoadConfig and
  // the file steps, because those find their files relative to the current folder.
  if (!dataDir.empty() && !IsFolderPath(dataDir) && MakeFolder(dataDir) != 0) {
    err << "zov title add: Datenordner " << dataDir << " kann nicht angelegt werden\n";
    return false;
  }
  if (!dataDir.empty() && ChangeCurrentFolder(dataDir) != 0) {
    err << "zov: Datenordner " << dataDir << " nicht gefunden\n";
    return false;
  }
  std::string cwd = CurrentFolder();
  ResetDrives(cwd.empty() ? "." : cwd);
  // A nonzero result here is reported as a parameter file that cannot be written.
  if (LoadConfig(data.Config) != 0) {
    err << "zov title add: Parameterdatei CONFIG.ZOV kann nicht geschrieben werden\n";
    return false;
  }
  NoteDataPaths(err);
  if (CreateEmptyProfileFileIfMissing() != 0) {
    err << "zov title add: Profildatei Config.BTX kann nicht angelegt werden\n";
    return false;
  }
  // A title file that can only be read is refused as well, since the new title must be stored in
  // it.
  if (LoadTitleList(data.Titles) != 0 || TitleFileReadOnly()) {
    err << "zov title add: Titeldatei " << U(DirectoryPrefix(data.Config.TitlePath.View()) + std::string(kTitleFileName))
        << " kann nicht geschrieben werden\n";
    return false;
  }
  return true;
}

// One field of a title as given on the command line: in the code page,
// without control characters, as long as the dialog's field at most.
// False after a message.
bool FieldValue(const std::string& what, const std::string& utf8, std::size_t width, std::string& cp437,
                std::ostream& err) {
  bool lossy = false;
  // cp437 is trimmed before the checks and is written even when a check fails. The '?'
  // substitution is caught through lossy, not by searching for '?'.
  cp437 = Trim(Utf8ToCp437(utf8, '?', &lossy));
  bool control = false;
  for (unsigned char c : cp437) control = control || c < 0x20 || c == 0x7F;
  if (lossy || control) {
    err << "zov title: " << what << " " << utf8 << " enthält Zeichen, die der Zeichensatz nicht kennt\n";
    return false;
  }
  // The limit counts code-page bytes: "Müller" is 7 bytes in UTF-8 but 6 here, so it fits a field
  // of 6.
  if (cp437.size() > width) {
    err << "zov title: " << what << " hat höchstens " << width << " Zeichen: " << utf8 << "\n";
    return false;
  }
  return true;
}

// The given fields into rec, with the dialog's rules: a name, a WPK of
// at most six characters, the index flag J or N. False after a message.
bool ApplyFields(const TitleCommandArgs& a, TitleRecord& rec, std::ostream& err) {
  // A field that was not given is left as rec holds it. The field's own kCapacity supplies the
  // width limit.
  auto text = [&](bool given, const std::string& utf8, const std::string& what, auto& field) {
    std::string v;
    if (!given) return true;
    if (!FieldValue(what, utf8, field.kCapacity, v, err)) return false;
    field.Set(v);
    return true;
  };
  if (!text(a.hasName, a.name, "Name", rec.Aktienname)) return false;
  // Checked even when no name was given, so "change" also refuses a title whose stored name is
  // blank.
  if (Trim(rec.Aktienname.View()).empty()) {
    err << "zov title: der Name ist leer\n";
    return false;
  }
  if (a.hasIndex) {
    const char flag = IndexFlag(a.index);
    // " j " passes, since it trims to one character. "JA" fails even if IndexFlag accepts it.
    if (flag == 0 || Trim(a.index).size() != 1) {
      err << "zov title: --index J (Indextitel) oder N\n";
      return false;
    }
    rec.IndexKz.Set(std::string(1, flag));
  }
  // Short-circuit: the first bad field stops the chain, and the fields before it have already been
  // set in rec.
  return text(a.hasWpk, a.wpk, "WPK", rec.WPK) && text(a.hasSector, a.sector, "Branche", rec.Branche) &&
         text(a.hasExchange, a.exchange, "Börsenplatz", rec.Boersenplatz) &&
         text(a.hasNominal, a.nominal, "Nennwert", rec.Nennwert) &&
         text(a.hasReuters, a.reuters, "Reuters-Kürzel", rec.ReutersKz);
}

std::string PriceFileName(const TitleRecord& rec) { return U(rec.DosName.Str() + std::string(kPriceFileExtension)); }

}  // namespace

// Only SetUpDataFolder runs before the lock. Every check and the store happen while the lock is
// held.
int RunTitleAdd(const TitleCommandArgs& a, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  if (!SetUpDataFolder(Data(), dataDir, err)) return kExitError;
  CommandLock lock;
  if (!lock.Take(err)) return kExitError;
  // The index flag defaults to N, and --index overrides it in ApplyFields.
  TitleRecord rec = MakeNewTitleRecord("", "");
  rec.IndexKz.Set("N");
  if (!ApplyFields(a, rec, err)) return kExitError;
  if (TitleNameTaken(rec.Aktienname.View())) {
    err << "zov title add: Titel " << U(rec.Aktienname.View()) << " ist bereits vorhanden\n";
    return kExitError;
  }
  std::string dosName;
  if (!DeriveDosName(rec.Aktienname.View(), dosName)) {
    err << "zov title add: kein freier Dateiname für die Kursdatei; bitte einen anderen Namen wählen\n";
    return kExitError;
  }
  rec.DosName.Set(dosName);
  TitleNode* node = nullptr;
  // All NewTitleFault values are covered. Only None returns kExitDone, and every fault falls to
  // kExitError.
  switch (StoreNewTitle(rec, node)) {
    case NewTitleFault::None:
      out << "Titel " << U(rec.Aktienname.View()) << " angelegt, Kursdatei " << PriceFileName(rec) << "\n";
      return kExitDone;
    case NewTitleFault::PriceFile:
      err << "zov title add: Kursdatei " << PriceFileName(rec) << " kann nicht angelegt werden\n";
      break;
    case NewTitleFault::Record:
    case NewTitleFault::MemoryAndRecord:
      err << "zov title add: Titel kann nicht in der Titeldatei gespeichert werden\n";
      break;
    case NewTitleFault::Memory: err << "zov title add: zu wenig freier Speicher\n"; break;
  }
  return kExitError;
}

int RunTitleChange(const TitleCommandArgs& a, const std::string& dataDir, std::ostream& out,
                   std::ostream& err) {
  // Unlike "add", the folder must already exist and is not set up.
  if (!OpenDataFolder(dataDir, err)) return kExitError;
  CommandLock lock;
  if (!lock.Take(err)) return kExitError;
  TitleNode* node = RequireTitle(a.title, err);
  if (!node) return kExitError;
  TitleRecord rec;
  if (ReadTitle(node->RecordNumber, rec) != 0) {
    err << "zov title change: Titeldatei nicht lesbar\n";
    return kExitError;
  }
  // The taken-name test runs only when the name really changes, ignored case and edge spaces
  // included. Renaming "bayer" to "BAYER" therefore does not collide with the title itself.
  const std::string oldName = UpCaseStr(Trim(rec.Aktienname.View()));
  if (!ApplyFields(a, rec, err)) return kExitError;
  if (UpCaseStr(Trim(rec.Aktienname.View())) != oldName && TitleNameTaken(rec.Aktienname.View())) {
    err << "zov title change: Titel " << U(rec.Aktienname.View()) << " ist bereits vorhanden\n";
    return kExitError;
  }
  if (StoreChangedTitle(*node, rec) != 0) {
    err << "zov title change: Änderungen können nicht in der Titeldatei gespeichert werden\n";
    return kExitError;
  }
  out << "Titel " << U(rec.Aktienname.View()) << " geändert\n";
  return kExitDone;
}

int RunTitleDelete(const TitleCommandArgs& a, const std::string& dataDir, std::ostream& out,
                   std::ostream& err) {
  // The --yes check comes before the folder is opened, so a missing confirmation changes nothing.
  if (!a.yes) {
    err << "zov title delete: löscht den Titel und seine Kurse; mit --yes bestätigen\n";
    return kExitError;
  }
  if (!OpenDataFolder(dataDir, err)) return kExitError;
  CommandLock lock;
  if (!lock.Take(err)) return kExitError;
  TitleNode* node = RequireTitle(a.title, err);
  if (!node) return kExitError;
  // The name and the price file name are taken from the node before RemoveTitle, so the messages
  // below do not read the node afterwards.
  const std::string name = U(node->Aktienname.View());
  TitleRecord rec = MakeNewTitleRecord(node->Aktienname.View(), node->DosName.View());
  switch (RemoveTitle(node)) {
    case TitleRemoval::Removed: out << "Titel " << name << " gelöscht\n"; return kExitDone;
    case TitleRemoval::PriceFileKept:
      err << "zov title delete: Titel " << name << " gelöscht, aber die Kursdatei " << PriceFileName(rec)
          << " nicht\n";
      // The title is gone but a file remains, which is reported with its own exit status rather
      // than kExitError.
      return kExitPassedOver;
    case TitleRemoval::Failed: break;
  }
  err << "zov title delete: Titel " << name << " kann nicht gelöscht werden (Titeldatei)\n";
  return kExitError;
}

// Every subcommand writes into the same a. The each() hooks set a has-flag whenever an option
// appears, so ApplyFields can tell a field given as empty from one not given.
CLI::App* AddTitleCommands(CLI::App& app, std::string& dataDir, TitleCommandArgs& a) {
  auto* title = app.add_subcommand("title", "Titel anlegen, ändern oder löschen");
  // Exactly one of add, change or delete must follow "title".
  title->require_subcommand(1);
  AddDataOption(*title, dataDir);
  auto fields = [&](CLI::App* c) {
    AddDataOption(*c, dataDir);
    c->add_option("--wpk", a.wpk, "Wertpapierkennnummer (bis 6 Zeichen)")->each([&](const std::string&) {
      a.hasWpk = true;
    });
    c->add_option("--sector", a.sector, "Branche")->each([&](const std::string&) { a.hasSector = true; });
    c->add_option("--index", a.index, "J: ein Indextitel, N: keiner (Standard N)")->each([&](const std::string&) {
      a.hasIndex = true;
    });
    c->add_option("--exchange", a.exchange, "Börsenplatz")->each([&](const std::string&) { a.hasExchange = true; });
    c->add_option("--nominal", a.nominal, "Nennwert")->each([&](const std::string&) { a.hasNominal = true; });
    c->add_option("--reuters", a.reuters, "Reuters-Kürzel")->each([&](const std::string&) { a.hasReuters = true; });
  };
  auto* add = title->add_subcommand("add", "einen Titel anlegen (ein leerer oder neuer Ordner wird eingerichtet)");
  add->add_option("name", a.name, "der Name des Titels")->required()->each([&](const std::string&) {
    a.hasName = true;
  });
  fields(add);
  // For "add" only, a WPK must be given. For "change" it stays optional.
  add->get_option("--wpk")->required();
  // The callback records which subcommand was parsed; RunTitleCommand reads it to choose what to
  // run.
  add->callback([&] { a.kind = TitleCommandArgs::Kind::Add; });
  auto* change = title->add_subcommand("change", "die Felder eines Titels ändern");
  change->add_option("title", a.title, "der Titel (Name, WPK oder Kursdatei)")->required();
  change->add_option("--name", a.name, "neuer Name")->each([&](const std::string&) { a.hasName = true; });
  fields(change);
  change->callback([&] { a.kind = TitleCommandArgs::Kind::Change; });
  auto* del = title->add_subcommand("delete", "einen Titel und seine Kursdatei löschen");
  del->add_option("title", a.title, "der Titel (Name, WPK oder Kursdatei)")->required();
  // "delete" takes only the data option and --yes, not the field options.
  AddDataOption(*del, dataDir);
  del->add_flag("--yes", a.yes, "das Löschen bestätigen");
  del->callback([&] { a.kind = TitleCommandArgs::Kind::Delete; });
  return title;
}

int RunTitleCommand(const TitleCommandArgs& a, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  switch (a.kind) {
    case TitleCommandArgs::Kind::Add: return RunTitleAdd(a, dataDir, out, err);
    case TitleCommandArgs::Kind::Change: return RunTitleChange(a, dataDir, out, err);
    case TitleCommandArgs::Kind::Delete: return RunTitleDelete(a, dataDir, out, err);
    case TitleCommandArgs::Kind::None: break;
  }
  // Kind::None, where no subcommand callback ran, ends as an error.
  return kExitError;
}

}  // namespace zov
