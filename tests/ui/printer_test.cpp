/*
 * Tests the printer layer on a headless console: how status bits map to the German error text,
 * where PrinterError writes its line inside a text window, and whether file and command targets
 * deliver bytes or report failures. Each test points the printer at a file or shell command target
 * and checks LastPrinterStatus. The fixture resets the status and the write-failure hook around
 * each test.
 */
#include "ui/printer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/machine/console.h"
#include "platform/backends/scripted/headless.h"
#include "platform/print/printer_port.h"
#include "platform/machine/test_hooks.h"
#include "support/data_dir.h"
#include "support/files.h"

namespace zov {
namespace {

using testing_support::ReadAll;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    // Clears any status left by an earlier test; the cursor test relies on status 0, which gives
    // "nicht lokalisierbar".
    SetLastPrinterStatus(0);
  }
  void TearDown() override {
    // -1 turns the injected write failure off again, as in the mid-line test. This happens before
    // the job is finished and the target cleared.
    SetPrinterWriteFailureForTests(-1, 0);
    (void)PrinterPortFinish(0);
    (void)SetPrinterTarget("");
    headless::Stop();
  }
  // Temporary data folder; the unopenable-target test builds a path under it through a subfolder
  // that does not exist.
  testing_support::TempDataDir dir_;
};

TEST_F(PrinterTest, ErrorLineNamesTheFirstStatusBitSet) {
  // The table shows the priority: 0x29 has bits 0x01, 0x08 and 0x20 set and gives the time-out
  // text. 0x28 gives the I/O text because 0x08 beats 0x20. 0x90 has none of the three bits.
  struct Case {
    std::uint8_t status;
    std::string_view text;
  } cases[] = {
      {0x00, "nicht lokalisierbar"}, {0x01, "Time-Out Fehler"},  {0x29, "Time-Out Fehler"},
      {0x28, "I/O Fehler"},          {0x08, "I/O Fehler"},       {0x20, "kein Papier mehr"},
      {0x90, "nicht lokalisierbar"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrinterErrorText(c.status), c.text) << int(c.status);
}

TEST_F(PrinterTest, ErrorLineWithoutEarlierFailureAtTheCursor) {
  // The window's top is row 8, so window row 2 is screen row 9. After the message, the cursor
  // moves to column 1 of the next window row.
  Window(3, 8, 77, 22);
  GotoXY(1, 2);
  PrinterError();
  EXPECT_EQ(headless::RowUtf8(9), "  Fehler bei Zugriff auf Drucker: nicht lokalisierbar");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(PrinterTest, LinesReachThePrinterFileUnchanged) {
  ASSERT_TRUE(SetPrinterTarget("file:liste.prn"));
  ASSERT_TRUE(PrinterReady());
  std::string line = "\x1B" "6M\x8E" "nderung\r\n";
  EXPECT_TRUE(PrintString(line));
  EXPECT_TRUE(PrintString("\f"));
  EXPECT_TRUE(EndPrintJob());
  EXPECT_EQ(ReadAll("liste.prn"), line + "\f");
  EXPECT_EQ(LastPrinterStatus(), 0);
}

TEST_F(PrinterTest, TargetThatCannotBeOpenedIsNotReady) {
  ASSERT_TRUE(SetPrinterTarget("file:" + dir_.path() + "/fehlt/liste.prn"));
  EXPECT_FALSE(PrinterReady());
  EXPECT_NE(LastPrinterStatus() & kPrinterFailureBits, 0);
  EXPECT_FALSE(PrintString("x\r\n"));
  PrinterError();
  EXPECT_TRUE(headless::ScreenContains("Fehler bei Zugriff auf Drucker: I/O Fehler"));
}

TEST_F(PrinterTest, WriteFailingMidLineIsReported) {
  ASSERT_TRUE(SetPrinterTarget("file:liste.prn"));
  ASSERT_TRUE(PrinterReady());
  // The write fails with ETIMEDOUT after 3 bytes, so only "Zei" reaches the file.
  SetPrinterWriteFailureForTests(3, ETIMEDOUT);
  EXPECT_FALSE(PrintString("Zeile\r\n"));
  EXPECT_EQ(PrinterErrorText(LastPrinterStatus()), "Time-Out Fehler");
  SetPrinterWriteFailureForTests(-1, 0);
  EndPrintJob();
  EXPECT_EQ(ReadAll("liste.prn"), "Zei");
}

TEST_F(PrinterTest, PrintoutNotDeliveredByTheCommandIsNotPrinted) {
  // cat accepts every byte, so PrintString succeeds. Only the exit code 1 at EndPrintJob reports
  // the job as not printed.
  ASSERT_TRUE(SetPrinterTarget("command:cat >/dev/null; exit 1"));
  ASSERT_TRUE(PrinterReady());
  EXPECT_TRUE(PrintString("Zeile\r\n"));
  EXPECT_FALSE(EndPrintJob());
  EXPECT_EQ(PrinterErrorText(LastPrinterStatus()), "I/O Fehler");
}

}  // namespace
}  // namespace zov
