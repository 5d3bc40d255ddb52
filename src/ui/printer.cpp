/*
 * Passes each printer call to the port layer and keeps the status byte of every failing call in
 * the Machine record, so PrinterError can report it later. A call that succeeds leaves that record
 * as it was.
 */
#include "ui/printer.h"

#include <string>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/print/printer_port.h"
#include "ui/screen.h"

namespace zov {
namespace {

// A call has failed when any bit of kPrinterFailureBits is set; other status bits are ignored.
bool Failed(std::uint8_t status) { return (status & kPrinterFailureBits) != 0; }

}  // namespace

std::uint8_t LastPrinterStatus() { return TheMachine().PrinterStatus; }
void SetLastPrinterStatus(std::uint8_t status) { TheMachine().PrinterStatus = status; }

bool PrinterReady(int port) {
  std::uint8_t status = PrinterPortStatus(port);
  if (!Failed(status)) return true;
  SetLastPrinterStatus(status);
  return false;
}

bool PrintString(std::string_view s, int port) {
  std::size_t sent = 0;
  std::uint8_t status = PrinterPortWrite(port, s, sent);
  if (!Failed(status)) return true;
  SetLastPrinterStatus(status);
  return false;
}

std::string_view PrinterErrorText(std::uint8_t status) {
  // The bits are tested in this order, so a status with both the time-out and the paper-out bit
  // reads as a time-out.
  if (status & kPrinterTimeOut) return "Time-Out Fehler";
  if (status & kPrinterIoError) return "I/O Fehler";
  if (status & kPrinterOutOfPaper) return "kein Papier mehr";
  return "nicht lokalisierbar";
}

void PrinterError() {
  std::string line = std::string("Fehler bei Zugriff auf Drucker: ");
  line += PrinterErrorText(LastPrinterStatus());
  line += "\r\n";
  Write(line);
}

bool EndPrintJob(int port) {
  std::uint8_t status = PrinterPortFinish(port);
  if (!Failed(status)) return true;
  SetLastPrinterStatus(status);
  return false;
}

}  // namespace zov
