#include "platform/printer_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/settings.h"
#include "support/data_dir.h"

namespace zov {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Failed(std::uint8_t status) { return (status & kPrinterFailureBits) != 0; }

class PrinterPortTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetPrinterWriteFailureForTests(-1, 0);
    ClearSettings();
    SetPrinterTarget("");
  }
  testing_support::TempDataDir dir_;
};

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
      {"", false, PrinterTargetKind::File, ""},
      {"file:", false, PrinterTargetKind::File, ""},
      {"command:   ", false, PrinterTargetKind::File, ""},
  };
  for (const Case& c : cases) {
    PrinterTarget t;
    ASSERT_EQ(ParsePrinterTarget(c.spec, t), c.ok) << c.spec;
    if (!c.ok) continue;
    EXPECT_EQ(t.Kind, c.kind) << c.spec;
    EXPECT_EQ(t.Where, c.where) << c.spec;
  }
}

TEST_F(PrinterPortTest, DefaultFileIsReadyWithoutBeingCreatedAndCollectsPrintouts) {
  ASSERT_TRUE(SetPrinterTarget(""));
  EXPECT_EQ(CurrentPrinterTarget().Where, kDefaultPrinterFile);
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  EXPECT_FALSE(std::filesystem::exists("drucker.prn"));

  std::size_t sent = 0;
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
  for (const std::string& spec : {"file:" + missingDir, "device:" + missingDevice,
                                  "file:" + dir_.path()}) {
    ASSERT_TRUE(SetPrinterTarget(spec));
    EXPECT_TRUE(Failed(PrinterPortStatus(0))) << spec;
    std::size_t sent = 7;
    EXPECT_TRUE(Failed(PrinterPortWrite(0, "Hallo", sent))) << spec;
    EXPECT_EQ(sent, 0u);
    EXPECT_FALSE(PrinterJobOpen());
  }
  // A device is never created as a file.
  EXPECT_FALSE(std::filesystem::exists(missingDevice));
}

TEST_F(PrinterPortTest, DeviceReportingNoSpaceIsOutOfPaper) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_TRUE(SetPrinterTarget("device:/dev/full"));
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "x", sent), kPrinterOutOfPaper);
  EXPECT_EQ(sent, 0u);
  PrinterPortFinish(0);
}

TEST_F(PrinterPortTest, WriteFailingMidLineStopsThere) {
  ASSERT_TRUE(SetPrinterTarget("file:liste.prn"));
  SetPrinterWriteFailureForTests(4, EIO);
  std::size_t sent = 0;
  std::uint8_t status = PrinterPortWrite(0, "Zeile eins\r\n", sent);
  EXPECT_EQ(status, kPrinterStatusFailed);
  EXPECT_EQ(sent, 4u);
  PrinterPortFinish(0);
  EXPECT_EQ(ReadAll("liste.prn"), "Zeil");
}

TEST_F(PrinterPortTest, CommandGetsTheBytesOnItsInputAndMustSucceed) {
  ASSERT_TRUE(SetPrinterTarget("command:cat > job.bin"));
  EXPECT_EQ(PrinterPortStatus(0), kPrinterStatusOk);
  std::string bytes("\x1B" "3\x18" "\0\xFF" "Ende\r\n", 11);
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, bytes, sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  EXPECT_EQ(ReadAll("job.bin"), bytes);

  // A print command that fails: the printout is not delivered.
  ASSERT_TRUE(SetPrinterTarget("command:cat > /dev/null; exit 3"));
  EXPECT_EQ(PrinterPortWrite(0, "x", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusFailed);

  // A command that does not read: writes fail instead of ending the
  // program, and the job counts as failed.
  ASSERT_TRUE(SetPrinterTarget("command:exit 0"));
  std::string big(1 << 20, 'x');
  std::uint8_t status = kPrinterStatusOk;
  for (int i = 0; i < 8 && !Failed(status); ++i) status = PrinterPortWrite(0, big, sent);
  EXPECT_TRUE(Failed(status));
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusFailed);
}

TEST_F(PrinterPortTest, SettingChoosesTheTargetUnlessTheProgramSetsOne) {
  SetSetting("LPT1", "file:aus_ini.prn");
  EXPECT_EQ(CurrentPrinterTarget().Where, "aus_ini.prn");
  std::size_t sent = 0;
  EXPECT_EQ(PrinterPortWrite(0, "ini", sent), kPrinterStatusOk);
  EXPECT_EQ(PrinterPortFinish(0), kPrinterStatusOk);
  EXPECT_EQ(ReadAll("aus_ini.prn"), "ini");

  ASSERT_TRUE(SetPrinterTarget("device:/dev/usb/lp0"));
  EXPECT_EQ(CurrentPrinterTarget().Kind, PrinterTargetKind::Device);
  EXPECT_FALSE(SetPrinterTarget("command:  "));
  EXPECT_EQ(CurrentPrinterTarget().Where, "/dev/usb/lp0");
  ASSERT_TRUE(SetPrinterTarget(""));
  EXPECT_EQ(CurrentPrinterTarget().Where, "aus_ini.prn");

  // A setting that names nothing leaves the default.
  SetSetting("LPT1", "file:");
  EXPECT_EQ(CurrentPrinterTarget().Where, kDefaultPrinterFile);
  ClearSettings();
}

}  // namespace
}  // namespace zov
