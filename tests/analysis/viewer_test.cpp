/*
 * Tests the report viewer and the report printout on the headless screen: keys and mouse clicks
 * are queued in the script before ShowReport or PrintReport runs, and afterwards the screen rows,
 * the status line and the bytes that reached a file printer target are checked. The fixture starts
 * the headless backend, sets five analysis days, a title name with a trailing blank and a
 * seven-day price series, and TearDown clears any injected printer failure and the target so the
 * next test starts clean. The printout tests build the expected bytes from fixed runs for the
 * set-up, the heading and the closing.
 */
#include "analysis/viewer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "analysis_test_support.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "platform/print/printer_port.h"
#include "platform/machine/test_hooks.h"
#include "store/config.h"
#include "store/data_set.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/pdf_tools.h"
#include "ui/printer.h"
#include "ui/screen.h"

namespace zov {
namespace {

using namespace testing_support;

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    MouseReset();
    MouseSetHandler(10, MouseHandler);
    Window(1, 1, 80, 25);
    // Five days make the title period run from 24.06 to 30.06.1994, the last five prices of the
    // seven.
    Data().Config.AnalysisDays.Set(5);
    // The trailing blank is dropped from the title line, as the expected texts show.
    title_.Aktienname.Set("Muster AG ");
    prices_ = MakeSeries({10, 11, 12, 13, 14, 15, 16});
    SetLastPrinterStatus(0);
  }
  void TearDown() override {
    // A negative offset switches the injected write failure off again.
    SetPrinterWriteFailureForTests(-1, 0);
    (void)PrinterPortFinish(0);
    (void)SetPrinterTarget("");
    headless::Stop();
  }
  // The numbers are two digits: for i = 7, to_string(107).substr(1) gives "07".
  void MakeReport(int lines) {
    for (int i = 1; i <= lines; ++i) (void)AddTextLine("Zeile " + std::to_string(100 + i).substr(1), report_);
  }
  // Column of a status-line key (0-based cell column as the mouse counts).
  static void ClickStatus(int cellColumn) { headless::ClickCell(cellColumn + 1, 25); }

  AnalysisDataDir dir_;
  TitleNode title_;
  PriceSeries prices_;
  TextList report_;
};

TEST_F(ViewerTest, TitleLineNamesThePeriodAndTheTitle) {
  // 50 days are more than the seven prices, so the period starts at the oldest price, 22.06.1994.
  EXPECT_EQ(Cp437ToUtf8(ReportTitleLine(prices_, 5, "Muster AG ")),
            "Auswertung vom 24.06.1994 bis 30.06.1994 für Muster AG");
  EXPECT_EQ(Cp437ToUtf8(ReportTitleLine(prices_, 50, "Muster AG")),
            "Auswertung vom 22.06.1994 bis 30.06.1994 für Muster AG");
  std::string longName(40, 'X');
  // Whatever the name's length, the title line stays at 78 bytes.
  EXPECT_EQ(ReportTitleLine(prices_, 5, longName).size(), 78u);
}

TEST_F(ViewerTest, ShortReportHasNoArrowsAndDoesNotScroll) {
  // Nineteen lines fill rows 5 to 23, so the arrow keys queued below change nothing.
  MakeReport(19);
  headless::Extended(scan::kDown);
  headless::Extended(scan::kUp);
  ClickStatus(20);  // Esc without arrows: columns 18 to 22
  ShowReport(report_, prices_, title_);
  std::string title = "Auswertung vom 24.06.1994 bis 30.06.1994 für Muster AG";
  // The 54-character title is centred in 76 columns after the two-column margin: (76 - 54) / 2 =
  // 11 blanks.
  EXPECT_EQ(headless::RowUtf8(4), "  " + std::string((76 - 54) / 2, ' ') + title);
  EXPECT_EQ(headless::RowUtf8(5).substr(2), "Zeile 01");
  EXPECT_EQ(headless::RowUtf8(23).substr(2), "Zeile 19");
  EXPECT_EQ(headless::RowUtf8(25), "   <D>rucken      <ESC>: Beenden");
  // All three inputs were used, so the click on column 20 ended the viewer.
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(ViewerTest, LongReportScrollsSixLinesAndBack) {
  // Of 25 lines, 19 are visible, so the view can move down at most 6 lines; the seventh Down does
  // nothing.
  MakeReport(25);
  for (int i = 0; i < 7; ++i) headless::Extended(scan::kDown);
  headless::Esc();
  ShowReport(report_, prices_, title_);
  EXPECT_EQ(headless::RowUtf8(5).substr(2), "Zeile 07");
  EXPECT_EQ(headless::RowUtf8(23).substr(2), "Zeile 25");
  // The arrow keys appear in the status line only when the report is longer than the window.
  EXPECT_EQ(headless::RowUtf8(25), "   <\x18> <\x19>       <D>rucken      <ESC>: Beenden");

  // The same by mouse: six times down, seven times up, then Esc.
  for (int i = 0; i < 6; ++i) ClickStatus(8);
  // After six steps down, seven steps up end at the first line; the extra step up stops at the
  // top.
  for (int i = 0; i < 7; ++i) ClickStatus(4);
  ClickStatus(34);
  ShowReport(report_, prices_, title_);
  EXPECT_EQ(headless::RowUtf8(5).substr(2), "Zeile 01");
  EXPECT_EQ(headless::RowUtf8(6).substr(2), "Zeile 02");
  EXPECT_EQ(headless::RowUtf8(23).substr(2), "Zeile 19");
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(ViewerTest, LinesWiderThanTheWindowAreCutOnTheScreen) {
  (void)AddTextLine(std::string(78, 'A'), report_);
  (void)AddTextLine("B", report_);
  headless::Esc();
  ShowReport(report_, prices_, title_);
  // Of the 78 characters only 75 fit after the two-column margin.
  EXPECT_EQ(headless::RowUtf8(5), "  " + std::string(75, 'A'));
  EXPECT_EQ(headless::RowUtf8(6).substr(2), "B");
}

const std::string kSetUp = "\x1B" "6" "\x1B" "M";
const std::string kHeadingStart = std::string("\x1B" "a\x01" "\x1B" "E" "\x1B" "-\x01" "\r\n");
// The length 5 and the separate '\0' characters are needed because a NUL inside a literal would
// end the string when it is built from a const char*.
const std::string kHeadingEnd = std::string("\x1B" "l\x08" "\x1B" "a", 5) + std::string(1, '\0') +
                                "\x1B" "F" "\x1B" "-" + std::string(1, '\0');
const std::string kClosing = "\r\n\r\n\x1B@";

TEST_F(ViewerTest, PrintoutOfThreeLinesSendsTheStatedBytes) {
  MakeReport(3);
  ASSERT_TRUE(SetPrinterTarget("file:bericht.prn"));
  // The screen is captured while PrintReport waits for the confirmation.
  std::string screen = ScreenWhenWaiting([&] { PrintReport("Titelzeile", report_); });
  // The end of the printout is told until it is confirmed.
  EXPECT_NE(screen.find("Die Analyse wurde gedruckt."), std::string::npos) << screen;
  // Each report line is printed with five leading blanks and ends in CR LF.
  EXPECT_EQ(ReadAll("bericht.prn"), kSetUp + kHeadingStart + "Titelzeile\r\n\r\n" + kHeadingEnd +
                                        "     Zeile 01\r\n     Zeile 02\r\n     Zeile 03\r\n" +
                                        kClosing);
  EXPECT_EQ(headless::RowUtf8(25), "Die Analyse wird gedruckt!");
}

TEST_F(ViewerTest, PrintFromTheViewerWithTheTitleLine) {
  MakeReport(2);
  ASSERT_TRUE(SetPrinterTarget("file:bericht.prn"));
  headless::Keys("d");
  headless::Enter();  // "Die Analyse wurde gedruckt."
  headless::Esc();
  ShowReport(report_, prices_, title_);
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(ReadAll("bericht.prn"),
            kSetUp + kHeadingStart + Utf8ToCp437("Auswertung vom 24.06.1994 bis 30.06.1994 für Muster AG") +
                "\r\n\r\n" + kHeadingEnd + "     Zeile 01\r\n     Zeile 02\r\n" + kClosing);
  EXPECT_EQ(headless::RowUtf8(25), "   <D>rucken      <ESC>: Beenden");
}

TEST_F(ViewerTest, PrintoutAsPdfHasTheTitleLineAndTheReportLines) {
  if (!testing_support::HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  (void)AddTextLine(Utf8ToCp437("Trend: fällt seit 3 Tagen, Stützung bei 12.00"), report_);
  (void)AddTextLine(Utf8ToCp437("Gleitender Durchschnitt  über  Kurs"), report_);
  ASSERT_TRUE(SetPrinterTarget("pdf:"));
  headless::Keys("d");
  headless::Enter();  // "Die Analyse wurde gedruckt."
  headless::Esc();
  ShowReport(report_, prices_, title_);
  const std::string pdf = LastPdfPrintout();
  // The first PDF printout is written to the current folder under this name.
  ASSERT_EQ(pdf, "./ZOV0001.PDF");
  EXPECT_EQ(testing_support::PdfPages(pdf), 1);
  // The report prints at 12 characters per inch (6 points each).
  std::string text = testing_support::PdfText(pdf, 6.0);
  std::size_t title = text.find("Auswertung vom 24.06.1994 bis 30.06.1994 für Muster AG");
  // The five blanks of indent survive, and the umlauts come back as UTF-8 text.
  std::size_t line1 = text.find("     Trend: fällt seit 3 Tagen, Stützung bei 12.00\n");
  std::size_t line2 = text.find("     Gleitender Durchschnitt  über  Kurs\n");
  EXPECT_NE(title, std::string::npos) << text;
  EXPECT_NE(line1, std::string::npos) << text;
  EXPECT_NE(line2, std::string::npos) << text;
  EXPECT_LT(title, line1);
  EXPECT_LT(line1, line2);
}

TEST_F(ViewerTest, FailingPrinterAsksAndNeinEndsWithoutTheReset) {
  MakeReport(3);
  ASSERT_TRUE(SetPrinterTarget("file:bericht.prn"));
  // The printer stops taking bytes within the second report line.
  std::size_t upToLine2 = kSetUp.size() + kHeadingStart.size() + 14 + kHeadingEnd.size() + 15 + 8;
  SetPrinterWriteFailureForTests(static_cast<long>(upToLine2), EIO);
  const std::string question = ScreenWhereItWaits([&] { PrintReport("Titelzeile", report_); });
  EXPECT_NE(question.find("DRUCKER nicht bereit!!  Wiederholen?"), std::string::npos);
  (void)PrinterPortFinish(0);
  std::remove("bericht.prn");

  // The failure is armed again for a second run that answers "n" to the question.
  SetPrinterWriteFailureForTests(static_cast<long>(upToLine2), EIO);
  headless::Keys("n");
  std::string screen = ScreenWhenWaiting([&] { PrintReport("Titelzeile", report_); });
  EXPECT_NE(screen.find("Die Analyse wurde nicht gedruckt."), std::string::npos) << screen;
  EXPECT_TRUE(headless::ScriptEmpty());
  std::string sent = ReadAll("bericht.prn");
  // The sent bytes end exactly at the failure offset; no closing run follows.
  EXPECT_EQ(sent, kSetUp + kHeadingStart + "Titelzeile\r\n\r\n" + kHeadingEnd +
                      "     Zeile 01\r\n" + "     Zei");
}

TEST_F(ViewerTest, PrinterNotReadyAsksBeforeSending) {
  MakeReport(3);
  // The folder "fehlt" does not exist, so the printer is not ready before any byte is sent.
  ASSERT_TRUE(SetPrinterTarget("file:" + dir_.Path().string() + "/fehlt/bericht.prn"));
  headless::Keys("j");  // retry: still not ready
  headless::Keys("n");
  headless::Enter();    // "Die Analyse wurde nicht gedruckt."
  PrintReport("Titelzeile", report_);
  EXPECT_TRUE(headless::ScriptEmpty());
  // Giving up must leave no folder behind.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "fehlt"));
}

}  // namespace
}  // namespace zov
