/*
 * Exercises the printer port: text specs are parsed into a target kind and location, then
 * PrinterPortStatus, PrinterPortWrite and PrinterPortFinish carry one printout at a time to a PDF
 * file, a raw file, a device, a shell command or a print queue. The port state, settings and
 * write-failure hook are process-wide, so each fixture test puts everything back in TearDown.
 * Relative names such as ZOV0001.PDF are checked in the working directory. PrintQueueTest puts a
 * scripted lp or lpr first on PATH to see what the queue receives.
 */
#include "platform/print/printer_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/settings.h"
#include "platform/machine/test_hooks.h"
#include "support/data_dir.h"
#include "support/files.h"
#include "support/pdf_tools.h"

namespace zov {
namespace {

using testing_support::ReadAll;

// The status is a bit set; masking with kPrinterFailureBits lets a check pass for any failure bit
// without naming which one.
bool Failed(std::uint8_t status) { return (status & kPrinterFailureBits) != 0; }

class PrinterPortTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Passing -1 and errno 0 clears the failure injected by SetPrinterWriteFailureForTests.
    // Settings are cleared before the target is reset, so the empty target falls back to the
    // built-in default and not to an LPT1 setting left by a test.
    SetPrinterWriteFailureForTests(-1, 0);
    ClearSettings();
    (void)SetPrinterTarget("");
  }
  // Scratch data folder for each test; the files the tests write land here.
  testing_support::TempDataDir dir_;
};

// "FILE: liste.prn " shows that the prefix ignores case and that the location is trimmed. A bare
// name is a file. pdf: and lp: accept an empty location, but file: and a blank command: do not.
TEST(PrinterTargetText, ParsesEveryForm) {
  struct Case {
    std::string_view spec;
    bool ok;
    PrinterTargetKind kind;
    std::string_view where;
  } cases[] = {
      {"file:/tmp/out.prn", true, PrinterTargetKind::File, "/tmp/out.prn"},
      {"FILE: liste.prn ", true, PrinterTargetKind::File, "liste.prn"},
      {"device:/dev/usb/lp0", true, PrinterTargetKind::Device, "/dev/usb/lp0"},
      {"command:lp -o raw", true, PrinterTargetKind::Command, "lp -o raw"},
      {"drucker.prn", true, PrinterTargetKind::File, "drucker.prn"},
      {"pdf:/tmp/ausdrucke ", true, PrinterTargetKind::Pdf, "/tmp/ausdrucke"},
      {"PDF:", true, PrinterTargetKind::Pdf, ""},
      {"lp:Buero_Laser", true, PrinterTargetKind::Queue, "Buero_Laser"},
      {"lp:", true, PrinterTargetKind::Queue, ""},
      {"lp:laser@server.local", true, PrinterTargetKind::Queue, "laser@server.local"},
      {"", false, PrinterTargetKind::File, ""},
      {"file:", false, PrinterTargetKind::File, ""},
      {"command:   ", false, PrinterTargetKind::File, ""},
      // A queue name never carries options or shell text.
      {"lp:-o raw", false, PrinterTargetKind::File, ""},
      {"lp:-dandere", false, PrinterTargetKind::File, ""},
      {"lp:laser;rm -rf x", false, PrinterTargetKind::File, ""},
      {"lp:laser $(id)", false, PrinterTargetKind::File, ""},
  };
  for (const Case& c : cases) {
    PrinterTarget t;
    ASSERT_EQ(ParsePrinterTarget(c.spec, t), c.ok) << c.spec;
    // A rejected spec leaves kind and where unchecked, so the placeholder values in the table
    // never matter.
    if (!c.ok) continue;
    EXPECT_EQ(t.Kind, c.kind) << c.spec;
    EXPECT_EQ(t.Where, c.where) << c.spec;
  }
}

TEST_F(PrinterPortTest, DefaultIsAPdfFilePerPrintoutInTheDataFolder) {
  ASSERT_TRUE(SetPrinterTarget(""));
  EXPECT_EQ(CurrentPrinterTarget().Kind, PrinterTargetKind::Pdf);
  EXPECT_EQ(CurrentPrinterTarget().Where, "");
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);

  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "Seite eins\r\n", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  // An empty PDF location means the current folder, and numbering starts at 0001.
  EXPECT_EQ(LastPdfPrintout(), "./ZOV0001.PDF");
  EXPECT_EQ(PrinterPortWrite(0, "Seite zwei\r\n", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  EXPECT_TRUE(std::filesystem::exists("ZOV0001.PDF"));
  EXPECT_TRUE(std::filesystem::exists("ZOV0002.PDF"));
  EXPECT_EQ(ReadAll("ZOV0002.PDF").substr(0, 5), "%PDF-");
  // Permissions as for any new file (the scratch file it was is private).
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat("ZOV0002.PDF", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  // Nothing sent, nothing written.
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  // A Finish with no bytes written since the last one produces no numbered file.
  EXPECT_FALSE(std::filesystem::exists("ZOV0003.PDF"));
}

TEST_F(PrinterPortTest, PdfFolderIsMadeAndNoFileIsOverwritten) {
  std::string folder = dir_.path() + "/aus/drucke";
  ASSERT_TRUE(SetPrinterTarget("pdf:" + folder));
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  // Only a status query has happened here; the folder is created when a printout is written.
  EXPECT_FALSE(std::filesystem::exists(folder));  // not made by asking
  std::filesystem::create_directories(folder);
  // Files of other printouts, in any case, keep their names and contents.
  { std::ofstream(folder + "/zov0007.pdf") << "alt"; }
  { std::ofstream(folder + "/ZOV0003.PDF") << "alt"; }
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "Neu\r\n", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  // Numbering continues after the highest existing number, whatever its letter case. zov0007.pdf
  // leads to 0008, and the free 0001 and 0002 are skipped.
  EXPECT_EQ(LastPdfPrintout(), folder + "/ZOV0008.PDF");
  EXPECT_EQ(ReadAll(folder + "/zov0007.pdf"), "alt");
  EXPECT_EQ(ReadAll(folder + "/ZOV0003.PDF"), "alt");
  // No scratch file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  // Three regular files: the two old ones plus the new printout, so no scratch file remains.
  EXPECT_EQ(files, 3);

  // A folder that cannot be made (a file is in the way) is a printer error.
  std::filesystem::remove_all(dir_.path() + "/aus");
  { std::ofstream(dir_.path() + "/aus") << "Datei"; }
  EXPECT_TRUE(Failed(PrinterPortStatus(0)));
  EXPECT_TRUE(Failed(PrinterPortWrite(0, "x", sent)));
  // A failed write leaves no job open.
  EXPECT_FALSE(PrinterJobOpen());
}

TEST_F(PrinterPortTest, RawDefaultFileStillCollectsPrintouts) {
  // A target with no prefix is a raw file. It is not created by a status query, only by the first
  // write.
  ASSERT_TRUE(SetPrinterTarget("drucker.prn"));
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  EXPECT_FALSE(std::filesystem::exists("drucker.prn"));

  std::size_t sent = 0;
  // The explicit length keeps the embedded NUL; a plain literal would stop before it.
  EXPECT_EQ(PrinterPortWrite(0, std::string_view("A\x1B*\0\r\n", 6), sent), kPrinterStatusOk);
  EXPECT_EQ(sent, 6u);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortWrite(0, "B", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  // Printouts are appended, bytes unchanged.
  EXPECT_EQ(ReadAll("drucker.prn"), std::string("A\x1B*\0\r\nB", 7));
  // Another port is not there.
  EXPECT_TRUE(Failed(PrinterPortStatus(1)));
}

TEST_F(PrinterPortTest, TargetsThatCannotBeOpenedAreNotReadyAndTakeNothing) {
  std::string missingDir = dir_.path() + "/fehlt/drucker.prn";
  std::string missingDevice = dir_.path() + "/lp0";
  // The three specs fail for different reasons: a missing parent folder, a missing device, and a
  // folder named as a file.
  for (const std::string& spec : {"file:" + missingDir, "device:" + missingDevice,
                                  "file:" + dir_.path()}) {
    ASSERT_TRUE(SetPrinterTarget(spec));
    EXPECT_TRUE(Failed(PrinterPortStatus(0))) << spec;
    // sent starts at 7 so the check below shows that a failed write resets it to 0.
    std::size_t sent = 7;
    EXPECT_TRUE(Failed(PrinterPortWrite(0, "Hallo", sent))) << spec;
    EXPECT_EQ(sent, 0u);
    EXPECT_FALSE(PrinterJobOpen());
  }
  // A device is never created as a file.
  EXPECT_FALSE(std::filesystem::exists(missingDevice));
}

TEST_F(PrinterPortTest, DeviceReportingNoSpaceIsOutOfPaper) {
  // /dev/full accepts opening but fails every write with ENOSPC, which the port reports as out of
  // paper.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(SetPrinterTarget("device:/dev/full"));
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "x", sent), kPrinterOutOfPaper);
  EXPECT_EQ(sent, 0u);
  (void)PrinterPortFinish(0);
}

TEST_F(PrinterPortTest, WriteFailingMidLineStopsThere) {
  ASSERT_TRUE(SetPrinterTarget("file:liste.prn"));
  // The injected failure lets 4 bytes through and then fails with EIO, as the sent count and the
  // file contents confirm.
  SetPrinterWriteFailureForTests(4, EIO);
  std::size_t sent = 0;
  std::uint8_t status = PrinterPortWrite(0, "Zeile eins\r\n", sent);
  EXPECT_EQ(status, kPrinterStatusFailed);
  EXPECT_EQ(sent, 4u);
  (void)PrinterPortFinish(0);
  // The bytes written before the failure stay in the file.
  EXPECT_EQ(ReadAll("liste.prn"), "Zeil");
}

TEST_F(PrinterPortTest, CommandGetsTheBytesOnItsInputAndMustSucceed) {
  // The redirection shows that the command text is run by a shell, with the printout on its
  // standard input.
  ASSERT_TRUE(SetPrinterTarget("command:cat > job.bin"));
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  // The literal is split so that a hex escape does not swallow the following digit. The pieces
  // have 1+2+2+6 = 11 bytes, NUL and 0xFF included.
  std::string bytes("\x1B" "3\x18" "\0\xFF" "Ende\r\n", 11);
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, bytes, sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  EXPECT_EQ(ReadAll("job.bin"), bytes);

  // A print command that fails: the printout is not delivered.
  ASSERT_TRUE(SetPrinterTarget("command:cat > /dev/null; exit 3"));
  EXPECT_EQ(PrinterPortWrite(0, "x", sent), kPrinterStatusOk);
  // Writing to the pipe succeeds, and the exit status 3 is reported only when the job finishes.
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusFailed);

  // A command that does not read: writes fail instead of ending the
  // program, and the job counts as failed.
  ASSERT_TRUE(SetPrinterTarget("command:exit 0"));
  // Up to 8 chunks of 1 MiB, stopping at the first failure. This is more than a pipe buffers, so a
  // command that never reads must make a write fail.
  std::string big(1 << 20, 'x');
  std::uint8_t status = kPrinterStatusOk;
  for (int i = 0; i < 8 && !Failed(status); ++i) status = PrinterPortWrite(0, big, sent);
  EXPECT_TRUE(Failed(status));
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusFailed);
}

TEST_F(PrinterPortTest, SettingChoosesTheTargetUnlessTheProgramSetsOne) {
  // With no target set by the program, the LPT1 setting decides.
  SetSetting("LPT1", "file:aus_ini.prn");
  EXPECT_EQ(CurrentPrinterTarget().Where, "aus_ini.prn");
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "ini", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  EXPECT_EQ(ReadAll("aus_ini.prn"), "ini");

  ASSERT_TRUE(SetPrinterTarget("device:/dev/usb/lp0"));
  EXPECT_EQ(CurrentPrinterTarget().Kind, PrinterTargetKind::Device);
  // A rejected spec keeps the target set before it.
  EXPECT_FALSE(SetPrinterTarget("command:  "));
  EXPECT_EQ(CurrentPrinterTarget().Where, "/dev/usb/lp0");
  // Resetting to the empty target falls back to the setting, not to the built-in default.
  ASSERT_TRUE(SetPrinterTarget(""));
  EXPECT_EQ(CurrentPrinterTarget().Where, "aus_ini.prn");

  // A setting that names nothing leaves the default.
  SetSetting("LPT1", "file:");
  EXPECT_EQ(CurrentPrinterTarget().Kind, PrinterTargetKind::Pdf);
  EXPECT_EQ(CurrentPrinterTarget().Where, "");
  ClearSettings();
}

// A stand-in for the system's print command on the search path: it
// records its arguments and the file it is given, and ends with `exitCode`.
class PrintQueueTest : public PrinterPortTest {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // An unset PATH is saved as an empty string.
    oldPath_ = path ? path : "";
    bin_ = dir_.path() + "/bin";
    std::filesystem::create_directory(bin_);
  }
  void TearDown() override {
    // PATH is restored before the base TearDown resets the port.
    setenv("PATH", oldPath_.c_str(), 1);
    PrinterPortTest::TearDown();
  }
  void InstallCommand(const std::string& name, int exitCode) {
    std::string script = bin_ + "/" + name;
    std::ofstream out(script);
    // The script writes each argument on its own line to args and copies the last argument, the
    // file it was handed, to job.pdf. Its own PATH lets it find printf and cp.
    out << "#!/bin/sh\n"
        << "PATH=/usr/bin:/bin\n"
        << "printf '%s\\n' \"$@\" > '" << dir_.path() << "/args'\n"
        << "for a; do last=$a; done\n"
        << "cp \"$last\" '" << dir_.path() << "/job.pdf'\n"
        << "exit " << exitCode << "\n";
    out.close();
    // The mode makes the script executable; PATH then names only bin_, which hides the system's
    // print commands.
    chmod(script.c_str(), 0755);
    setenv("PATH", bin_.c_str(), 1);
  }
  std::string oldPath_;
  std::string bin_;
};

TEST_F(PrintQueueTest, PrintoutGoesToTheQueueAsPdf) {
  InstallCommand("lp", 0);
  ASSERT_TRUE(SetPrinterTarget("lp:Buero_Laser"));
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "Liste\r\n", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  std::string args = ReadAll("args");
  // 3 + 11 + 1 characters of "-d", the queue and their newlines, then the leading '/' of an
  // absolute file path: 16 in all.
  ASSERT_EQ(args.substr(0, 16), "-d\nBuero_Laser\n/") << args;
  // Three newlines mean exactly three arguments.
  EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 3);
  EXPECT_EQ(ReadAll("job.pdf").substr(0, 5), "%PDF-");
  if (testing_support::HavePoppler()) {
    // The PDF text tools are looked up on the real PATH.
    setenv("PATH", oldPath_.c_str(), 1);
    EXPECT_NE(testing_support::PdfText("job.pdf").find("Liste"), std::string::npos);
  }
  // The scratch PDF is gone once the queue has it.
  std::string given = args.substr(15, args.size() - 16);
  EXPECT_FALSE(std::filesystem::exists(given)) << given;

  // The default queue: no destination option.
  setenv("PATH", bin_.c_str(), 1);
  ASSERT_TRUE(SetPrinterTarget("lp:"));
  EXPECT_EQ(PrinterPortWrite(0, "x", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  // With no queue named, the file path is the first argument.
  EXPECT_EQ(ReadAll("args").substr(0, 1), "/");
}

TEST_F(PrintQueueTest, RefusedJobOrMissingCommandIsAPrinterError) {
  InstallCommand("lp", 1);
  ASSERT_TRUE(SetPrinterTarget("lp:Buero_Laser"));
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "Liste\r\n", sent), kPrinterStatusOk);
  // The queue command's nonzero exit makes the job fail.
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusFailed);

  // Without lp the BSD command is used, with its own option.
  std::filesystem::remove(bin_ + "/lp");
  InstallCommand("lpr", 0);
  EXPECT_EQ(PrinterPortWrite(0, "Liste\r\n", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  // With lp gone, lpr is used and is given the queue with -P.
  EXPECT_EQ(ReadAll("args").substr(0, 15), "-P\nBuero_Laser\n");

  // No print command at all: not ready, nothing taken.
  std::filesystem::remove(bin_ + "/lpr");
  // With neither command on PATH, the port reports itself not ready before any byte is taken.
  EXPECT_TRUE(Failed(PrinterPortStatus(0)));
  EXPECT_TRUE(Failed(PrinterPortWrite(0, "x", sent)));
  EXPECT_EQ(sent, 0u);
}

}  // namespace
}  // namespace zov
