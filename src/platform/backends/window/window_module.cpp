// The window back end itself, built as a module of its own
// (libzov_window.so): the only part of the program linked with SDL2, loaded
// when a window is asked for (window_loader.cpp). It draws with the
// program's own functions (window_core.cpp), which the program exports.
#include <SDL.h>
#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backends/window/window_backend.h"
#include "platform/backends/window/window_module_entry.h"
#include "base/cp437.h"
#include "platform/files/result_codes.h"
#include "platform/graphics/fonts/font8x16.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/console.h"
#include "platform/machine/mouse_driver.h"

namespace zov {

namespace {

// The PC's attribute blink and cursor blink, half periods in ms.
constexpr std::uint64_t kBlinkHalfMs = 267;
constexpr std::uint64_t kCursorHalfMs = 133;
constexpr int kSampleRate = 44100;
// A click (tone, 5 ms pause, off) is stretched to this length so that it
// survives the audio buffer.
constexpr int kMinToneMs = 20;
constexpr int kBellHz = 800;
constexpr int kBellMs = 120;

[[nodiscard]] int WritePngRgb(const std::string& osPath, int w, int h, const std::vector<std::uint8_t>& rgb) {
  FILE* f = std::fopen(osPath.c_str(), "wb");
  if (!f) return kAccessDenied;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return kAccessDenied;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y)
    png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * w * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 ? 0 : 5;
}

// ---- Losing the display ----------------------------------------------------

// When the X server goes (ended, SSH forwarding dropped, session logged
// out) Xlib calls its I/O error handler, whose default prints a line and
// calls exit(): the exit handlers then talk to the dead display again, and
// the process can hang in Xlib for ever. Losing the display ends the
// program as a hang-up ends it in the terminal: at once, with exit code 1.
// Every write of the program is complete when its call returns, so there is
// nothing to flush; the kernel closes the files.
int OnDisplayLost(void*) {
  static const char kLine[] = "zov: Verbindung zum Bildschirm verloren.\n";
  ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)ignored;
  _exit(1);
}

// SDL loads Xlib itself; its handler is set through the loaded library.
void CatchDisplayLoss() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(OnDisplayLost);
  dlclose(xlib);  // SDL keeps it loaded
}

// ---- The back end ---------------------------------------------------------

class WindowBackend final : public Backend {
 public:
  explicit WindowBackend(bool withMouse) : mouse_(withMouse) {}

  std::string Start() {
    // Signals end the program as usual; the close button is ours.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // A 2-D picture needs no OpenGL stack: the software renderer draws
    // into the window's own framebuffer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
      return std::string("zov: kein Fenster möglich (") + SDL_GetError() + ").";
    // Without a display SDL falls back to drivers that show nothing; only
    // an explicit choice of such a driver is honoured.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      SDL_Quit();
      return "zov: kein Bildschirm für ein Fenster gefunden.";
    }
    int startW = 1280, startH = 960;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) WindowStartSize(usable.w, usable.h, startW, startH);
    window_ = SDL_CreateWindow("ZOV", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, startW, startH,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
      std::string msg = std::string("zov: kein Fenster möglich (") + SDL_GetError() + ").";
      SDL_Quit();
      return msg;
    }
    SDL_SetWindowMinimumSize(window_, kTextWidth / 2, kTextHeight / 2);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
      std::string msg = std::string("zov: kein Fenster möglich (") + SDL_GetError() + ").";
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      SDL_Quit();
      return msg;
    }
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    SDL_StartTextInput();
    // The sound device opens with the first tone: a program that never
    // beeps keeps no audio thread.
    CatchDisplayLoss();
    active_ = true;
    return "";
  }

  void PollInput(int waitMs) override {
    if (!active_) return;
    FollowScreenMode();
    // A real wait comes with the screen up to date (the platform presents
    // before it blocks).
    if (waitMs > 0 && WindowIdleRoutine()) {
      SDL_PumpEvents();
      if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) WindowIdleRoutine()();
    }
    SDL_Event ev;
    int got = waitMs > 0 ? SDL_WaitEventTimeout(&ev, waitMs) : SDL_PollEvent(&ev);
    int guard = 0;
    while (got && guard++ < 256) {
      Handle(ev);
      got = SDL_PollEvent(&ev);
    }
  }

  void Present() override {
    if (!active_) return;
    FollowScreenMode();
    std::uint64_t now = SDL_GetTicks64();
    bool blinkOn = (now / kBlinkHalfMs) % 2 == 0;
    bool cursorOn = (now / kCursorHalfMs) % 2 == 0;
    // Only what can change the picture decides whether to draw again.
    State s;
    s.graphics = GraphActive();
    if (s.graphics) {
      s.frame = GraphFrameCounter();
      s.width = GraphWidth();
      s.height = GraphHeight();
    } else {
      std::memcpy(s.screen.data(), ScreenMemory(), s.screen.size());
      bool anyBlink = false;
      for (std::size_t i = 1; i < s.screen.size(); i += 2) anyBlink |= (s.screen[i] & 0x80) != 0;
      s.blink = anyBlink && blinkOn;
      s.cursorShape = CursorScanLines();
      int start = s.cursorShape >> 8, end = s.cursorShape & 0xFF;
      bool cursorShown = start <= 15 && start <= end;
      s.cursorOn = cursorShown && cursorOn;
      s.cursorX = cursorShown ? CursorScreenX() : 0;
      s.cursorY = cursorShown ? CursorScreenY() : 0;
    }
    s.pointer = MouseDrvPointerVisible();
    if (s.pointer) {
      MouseDrvPosition(s.pointerX, s.pointerY);
      if (s.graphics) s.shape = MouseDrvCurrentShape();
    }
    if (!forceDraw_ && s == shown_) return;
    // A text screen that changed in a few cells (the cursor's blink, a
    // typed character) is drawn again only there.
    bool partial = !forceDraw_ && software_ && !s.graphics && !shown_.graphics && cellKeysValid_ &&
                   texture_ && textureW_ == kTextWidth && textureH_ == kTextHeight;
    shown_ = s;
    forceDraw_ = false;
    // The system pointer gives way to the program's own.
    SDL_ShowCursor(s.pointer ? SDL_DISABLE : SDL_ENABLE);
    if (partial && DrawChangedCells(blinkOn, cursorOn)) return;
    int w = 0, h = 0;
    ComposeScreen(pixels_, w, h, blinkOn, cursorOn);
    cellKeysValid_ = !s.graphics;
    if (cellKeysValid_) TextCellKeys(cellKeys_, blinkOn, cursorOn);
    if (!texture_ || w != textureW_ || h != textureH_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      textureW_ = w;
      textureH_ = h;
    }
    if (!texture_) return;
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), w * 4);
    Render();
    SDL_RenderPresent(renderer_);
  }

  int RedrawDueMs() override {
    if (!active_ || GraphActive()) return -1;
    std::uint64_t now = SDL_GetTicks64();
    int due = -1;
    int start = CursorScanLines() >> 8, end = CursorScanLines() & 0xFF;
    if (start <= 15 && start <= end) due = static_cast<int>(kCursorHalfMs - now % kCursorHalfMs);
    const std::uint8_t* mem = ScreenMemory();
    for (int i = 1; i < kScreenBytes; i += 2) {
      if (mem[i] & 0x80) {
        int blink = static_cast<int>(kBlinkHalfMs - now % kBlinkHalfMs);
        if (due < 0 || blink < due) due = blink;
        break;
      }
    }
    return due;
  }

  void Tone(int hz) override {
    if (hz > 0 && !audioTried_) OpenAudio();
    if (!audio_) return;
    SDL_LockAudioDevice(audio_);
    if (hz > 0 && hz != playingHz_) {
      playingHz_ = hz;
      phase_ = 0;
      minLeft_ = kSampleRate * kMinToneMs / 1000;
    }
    wantHz_ = std::max(0, hz);
    SDL_UnlockAudioDevice(audio_);
  }

  void Bell() override {
    if (!audioTried_) OpenAudio();
    if (!audio_) return;
    SDL_LockAudioDevice(audio_);
    bellLeft_ = kSampleRate * kBellMs / 1000;
    SDL_UnlockAudioDevice(audio_);
  }

  std::uint64_t NowMs() override { return SDL_GetTicks64(); }
  void Sleep(int ms) override {
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
  }
  bool HasMouse() const override { return mouse_; }
  bool HasColour() const override { return true; }

  void Shutdown() override {
    if (!active_) return;
    active_ = false;
    if (audio_) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
  }

  int Screenshot(const std::string& osPath) {
    if (!active_ || !texture_) return -1;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w <= 0 || h <= 0) return -1;
    Render();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3);
    SDL_RenderPresent(renderer_);
    if (rc != 0) return -1;
    return WritePngRgb(osPath, w, h, rgb);
  }

  void Size(int& w, int& h) {
    w = h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
  }

  void Resize(int w, int h) {
    if (!window_) return;
    SDL_SetWindowSize(window_, w, h);
    forceDraw_ = true;
    RequestRedraw();
  }

  void ToggleFullScreen() {
    if (!window_) return;
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    if (!full) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Back in the window at the size it had before.
    if (full && windowedW_ > 0) SDL_SetWindowSize(window_, windowedW_, windowedH_);
    forceDraw_ = true;
    RequestRedraw();
  }

  int windowedW_ = 0, windowedH_ = 0;
  bool FullScreen() const { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN); }

 private:
  struct State {
    bool graphics = false;
    std::uint64_t frame = 0;
    int width = 0, height = 0;
    std::array<std::uint8_t, kScreenBytes> screen{};
    bool blink = false;
    std::uint16_t cursorShape = 0;
    bool cursorOn = false;
    int cursorX = 0, cursorY = 0;
    bool pointer = false;
    int pointerX = 0, pointerY = 0;
    PointerShape shape;
    bool operator==(const State& o) const {
      return graphics == o.graphics && frame == o.frame && width == o.width && height == o.height &&
             screen == o.screen && blink == o.blink && cursorShape == o.cursorShape &&
             cursorOn == o.cursorOn && cursorX == o.cursorX && cursorY == o.cursorY && pointer == o.pointer &&
             pointerX == o.pointerX && pointerY == o.pointerY && shape.screenMask == o.shape.screenMask &&
             shape.cursorMask == o.shape.cursorMask && shape.hotX == o.shape.hotX && shape.hotY == o.shape.hotY;
    }
  };

  // Draws the cells whose keys changed; false when the window's scale
  // asks for a whole picture instead.
  bool DrawChangedCells(bool blinkOn, bool cursorOn) {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    WindowLayout l = ComputeWindowLayout(ww, wh, textureW_, textureH_);
    if (l.scaleX != std::floor(l.scaleX) || l.scaleY != std::floor(l.scaleY)) return false;
    TextCellKeys(newKeys_, blinkOn, cursorOn);
    int x1 = kScreenCols, y1 = kScreenRows, x2 = -1, y2 = -1;
    for (int row = 0; row < kScreenRows; ++row) {
      for (int col = 0; col < kScreenCols; ++col) {
        std::size_t i = static_cast<std::size_t>(row * kScreenCols + col);
        if (newKeys_[i] == cellKeys_[i]) continue;
        ComposeTextCell(pixels_, col, row, blinkOn, cursorOn);
        x1 = std::min(x1, col);
        x2 = std::max(x2, col);
        y1 = std::min(y1, row);
        y2 = std::max(y2, row);
      }
    }
    cellKeys_.swap(newKeys_);
    if (x2 < 0) return true;
    SDL_Rect r{x1 * 8, y1 * 16, (x2 - x1 + 1) * 8, (y2 - y1 + 1) * 16};
    SDL_UpdateTexture(texture_, &r, &pixels_[static_cast<std::size_t>(r.y * kTextWidth + r.x)], kTextWidth * 4);
    int sx = static_cast<int>(l.scaleX), sy = static_cast<int>(l.scaleY);
    SDL_Rect clip{l.offsetX + r.x * sx, l.offsetY + r.y * sy, r.w * sx, r.h * sy};
    SDL_Rect dst{l.offsetX, l.offsetY, l.width, l.height};
    SDL_RenderSetClipRect(renderer_, &clip);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The software renderer draws into the window's own surface: only the
    // changed rectangle goes to the display.
    SDL_RenderFlush(renderer_);
    if (SDL_UpdateWindowSurfaceRects(window_, &clip, 1) != 0) SDL_RenderPresent(renderer_);
    return true;
  }

  void Render() {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    WindowLayout l = ComputeWindowLayout(ww, wh, textureW_, textureH_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst{l.offsetX, l.offsetY, l.width, l.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  }

  // The mouse driver counts in the pixels of the mode on the screen.
  void FollowScreenMode() {
    int w = GraphActive() ? GraphWidth() : 0, h = GraphActive() ? GraphHeight() : 0;
    if (w == modeW_ && h == modeH_) return;
    modeW_ = w;
    modeH_ = h;
    if (w > 0) MouseDrvSetVirtualScreen(w, h);
    else MouseDrvSetVirtualScreen(640, 200);
    forceDraw_ = true;
    RequestRedraw();
  }

  void Handle(const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
        // The close button ends the program the way Alt-X does in the
        // menu; asked again (a dialog is open and ignores Alt-X), it stops
        // the program like Ctrl-Break.
        if (closeRequested_) SignalBreak();
        else PushExtendedKey(scan::AltLetter('X'));
        closeRequested_ = true;
        return;
      case SDL_KEYDOWN:
        // Alt-Enter switches between the window and the full screen.
        if ((ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER) &&
            (ev.key.keysym.mod & KMOD_ALT)) {
          if (!ev.key.repeat) ToggleFullScreen();
          suppressText_ = true;
          return;
        }
        suppressText_ = DecodeWindowKey(ev.key.keysym.sym, ev.key.keysym.mod);
        return;
      case SDL_TEXTINPUT:
        if (suppressText_) {
          suppressText_ = false;
          return;
        }
        DecodeWindowText(ev.text.text);
        return;
      case SDL_MOUSEMOTION:
        if (mouse_) MouseTo(ev.motion.x, ev.motion.y);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (!mouse_) return;
        int bit = ev.button.button == SDL_BUTTON_LEFT ? 1 : ev.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
        if (!bit) return;
        if (ev.type == SDL_MOUSEBUTTONDOWN) buttons_ |= bit;
        else buttons_ &= ~bit;
        MouseTo(ev.button.x, ev.button.y);
        return;
      }
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && buttons_) {
          buttons_ = 0;
          MouseTo(lastWx_, lastWy_);
        }
        forceDraw_ = true;
        RequestRedraw();
        return;
      default: return;
    }
  }

  void MouseTo(int wx, int wy) {
    lastWx_ = wx;
    lastWy_ = wy;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    ScreenPictureSize(pw, ph);
    // Window coordinates may differ from the drawing surface (high DPI).
    int ow = ww, oh = wh;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (ww > 0 && wh > 0) {
      wx = wx * ow / ww;
      wy = wy * oh / wh;
    }
    int x, y;
    WindowToDriver(ComputeWindowLayout(ow, oh, pw, ph), pw, ph, wx, wy, x, y);
    MouseDrvInput(x, y, buttons_);
  }

  void OpenAudio() {
    audioTried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: the speaker stays silent
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = [](void* self, Uint8* stream, int len) {
      static_cast<WindowBackend*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream), len / 2);
    };
    want.userdata = this;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) return;
    if (have.freq != kSampleRate || have.format != AUDIO_S16SYS || have.channels != 1) {
      SDL_CloseAudioDevice(audio_);
      audio_ = 0;
      return;
    }
    SDL_PauseAudioDevice(audio_, 0);
  }

  // Audio thread (device locked): the speaker's square wave.
  void Fill(std::int16_t* out, int count) {
    constexpr std::int16_t kLevel = 3000;
    for (int i = 0; i < count; ++i) {
      int hz = 0;
      if (bellLeft_ > 0) {
        hz = kBellHz;
        --bellLeft_;
      } else if (wantHz_ > 0) {
        hz = wantHz_;
      } else if (minLeft_ > 0) {
        hz = playingHz_;
      }
      if (minLeft_ > 0) --minLeft_;
      if (wantHz_ == 0 && minLeft_ == 0) playingHz_ = 0;
      if (hz <= 0) {
        out[i] = 0;
        continue;
      }
      phase_ += static_cast<std::uint32_t>(static_cast<std::uint64_t>(hz) * 0x100000000ULL / kSampleRate);
      out[i] = (phase_ & 0x80000000u) ? kLevel : static_cast<std::int16_t>(-kLevel);
    }
  }

  bool mouse_;
  bool active_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  std::vector<std::uint32_t> pixels_;
  // What each text cell shows in pixels_ and in the window.
  std::vector<std::uint64_t> cellKeys_, newKeys_;
  bool cellKeysValid_ = false;
  bool software_ = false;  // the window keeps its picture between frames
  State shown_;
  bool forceDraw_ = true;
  int modeW_ = -1, modeH_ = -1;
  bool suppressText_ = false;
  bool closeRequested_ = false;
  int buttons_ = 0;
  int lastWx_ = 0, lastWy_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  bool audioTried_ = false;
  int wantHz_ = 0, playingHz_ = 0;
  int minLeft_ = 0, bellLeft_ = 0;
  std::uint32_t phase_ = 0;
};

WindowBackend* g_window = nullptr;

}  // namespace


std::string StartWindowModule(bool withMouse) {
  if (g_window) return "zov: das Fenster läuft schon.";
  auto* backend = new WindowBackend(withMouse);  // lives for the whole run
  std::string err = backend->Start();
  if (!err.empty()) {
    delete backend;
    return err;
  }
  g_window = backend;
  MouseDrvSetVirtualScreen(640, 200);
  MouseDrvInstall(withMouse);
  SetOfferedGraph(kVga, kVgaHi);
  SetBackend(backend);
  std::atexit([] {
    if (g_window) g_window->Shutdown();
  });
  backend->Present();
  return "";
}

int ModuleScreenshot(const std::string& osPath) { return g_window ? g_window->Screenshot(osPath) : -1; }

void ModuleSize(int& width, int& height) {
  width = height = 0;
  if (g_window) g_window->Size(width, height);
}

void ModuleResize(int width, int height) {
  if (g_window) g_window->Resize(width, height);
}

void ModuleToggleFullScreen() {
  if (g_window) g_window->ToggleFullScreen();
}

bool ModuleFullScreen() { return g_window && g_window->FullScreen(); }

}  // namespace zov

extern "C" __attribute__((visibility("default"))) const zov::WindowModuleEntry* zov_window_module() {
  static const zov::WindowModuleEntry entry{zov::kWindowModuleVersion, zov::StartWindowModule,
                                            zov::ModuleScreenshot,           zov::ModuleSize,
                                            zov::ModuleResize,               zov::ModuleToggleFullScreen,
                                            zov::ModuleFullScreen};
  return &entry;
}
