// The device a run of the program talks to. The platform core keeps the
// screen memory, the key buffer and the mouse driver state; a back end
// feeds them with input and shows them to a person (or to a test).
#pragma once

#include <cstdint>

namespace zov {

class Backend {
 public:
  virtual ~Backend() = default;
  // Moves pending input into the key buffer and the mouse driver. When
  // nothing is pending, waits up to waitMs for input (never spins).
  virtual void PollInput(int waitMs) = 0;
  // Takes in what is already pending without waiting (mouse reads, typed-
  // ahead keys). The scripted back end takes no keys here: its keys are
  // still to be typed.
  virtual void PollPending() { PollInput(0); }
  // Brings the visible screen up to date with the screen memory (or the
  // graphics framebuffer while graphics mode is on).
  virtual void Present() = 0;
  // Milliseconds from now until the picture changes by itself while the
  // screen memory stays the same (the next blink phase of the cursor or of
  // blinking cells); -1 when it never does. Present is called again then.
  virtual int RedrawDueMs() { return -1; }
  // Speaker: frequency in Hz, 0 silences it.
  virtual void Tone(int hz) = 0;
  // The bell character written to the screen.
  virtual void Bell() = 0;
  // Milliseconds of this back end's clock (virtual for tests).
  virtual std::uint64_t NowMs() = 0;
  // Waits ms milliseconds (virtual for tests).
  virtual void Sleep(int ms) = 0;
  virtual bool HasMouse() const = 0;
  virtual bool HasColour() const = 0;
  // Puts the device back as it was before the program (terminal modes).
  virtual void Shutdown() = 0;
  // True for the scripted test back end: the end of the program unwinds
  // to the test instead of ending the process.
  virtual bool IsHeadless() const { return false; }
  // True when no input is left to come (the scripted back end's script ran
  // out): a dialog that waits now waits for ever, and what it shows stays.
  virtual bool InputEnded() const { return false; }
};

// The back end in use; never null once the program started.
Backend& ActiveBackend();
// Installs a back end (the platform keeps ownership semantics to the caller).
void SetBackend(Backend* backend);

}  // namespace zov
