#include "platform/linux/sysop_terminal.h"

#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/linux/screen_text.h"
#include "platform/linux/wake_pipe.h"

namespace qova::rt {

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

// PC colour number to the curses colour of the same look.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Palette { kMono, kEight, kSixteen };

// The sysop resized his terminal: the next redraw takes the new size and
// draws every cell again.
volatile sig_atomic_t g_resized = 0;
void OnResize(int) {
  g_resized = 1;
  WakeWaits();  // the wait ends and the next present redraws
}

}  // namespace

struct SysopTerminal::Impl {
  SCREEN* scr = nullptr;
  Palette palette = Palette::kMono;
  bool open = false;
  bool full = true;  // redraw every cell next time
  uint64_t drawn_version = ~0ull;
  uint32_t bells_seen = 0;
  int cursor_visible = -1;
  Clock::time_point last_draw{};
  Cell shadow[kScreenRows][kScreenCols];

  void SetUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 1 + 8 * 16) {
      palette = Palette::kSixteen;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg)
          init_pair(static_cast<short>(1 + bg * 16 + fg),
                    static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
    } else if (COLOR_PAIRS >= 8 * 8 && assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK) {
      // An 8-colour terminal (xterm, the Linux console) has 64 pairs, pair 0
      // among them: pair 0 is made light grey on black, the others take the
      // remaining 63 combinations.
      palette = Palette::kEight;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 8; ++fg)
          if (short pair = EightColourPair(fg, bg); pair != 0)
            init_pair(pair, kCursesColour[fg], kCursesColour[bg]);
    }
  }

  // The pair of an 8-colour terminal for a PC foreground (0-7) and background.
  static short EightColourPair(int fg, int bg) {
    int index = bg * 8 + fg;
    constexpr int kGreyOnBlack = 0 * 8 + 7;
    if (index == kGreyOnBlack) return 0;
    return static_cast<short>(index < kGreyOnBlack ? index + 1 : index);
  }

  // The curses attributes and colour pair that show a PC attribute.
  void Look(uint8_t a, attr_t* attrs, short* pair) const {
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    *attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    switch (palette) {
      case Palette::kSixteen:
        *pair = static_cast<short>(1 + bg * 16 + fg);
        break;
      case Palette::kEight:
        *pair = EightColourPair(fg & 7, bg);
        if (fg & 8) *attrs |= A_BOLD;
        break;
      case Palette::kMono:
        *pair = 0;
        if (fg & 8) *attrs |= A_BOLD;
        if (bg != 0) *attrs |= A_REVERSE;
        break;
    }
  }

  // A terminal smaller than the screen shows the rows that fit above one
  // line saying so; the whole picture comes back when the terminal grows
  // (a resize redraws every cell).
  static bool TooSmall() { return LINES < kScreenRows || COLS < kScreenCols; }

  static void DrawTooSmallNotice() {
    std::string text = "Terminal " + std::to_string(COLS) + "x" + std::to_string(LINES) + " is smaller than the door's " +
                       std::to_string(kScreenCols) + "x" + std::to_string(kScreenRows) +
                       " screen; enlarge it to see all";
    text.resize(static_cast<std::size_t>(COLS), ' ');
    attr_set(A_REVERSE, 0, nullptr);
    mvaddnstr(LINES - 1, 0, text.c_str(), COLS);  // the bottom right cell reports ERR but is drawn
    attr_set(A_NORMAL, 0, nullptr);
  }

  void Draw(const LocalScreen& screen) {
    int rows = LINES < kScreenRows ? LINES : kScreenRows;
    int cols = COLS < kScreenCols ? COLS : kScreenCols;
    if (TooSmall()) rows = LINES - 1;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        Cell cell = screen.At(c + 1, r + 1);
        if (!full && cell == shadow[r][c]) continue;
        shadow[r][c] = cell;
        wchar_t wch[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
        attr_t attrs = A_NORMAL;
        short pair = 0;
        Look(cell.attr, &attrs, &pair);
        cchar_t cc;
        setcchar(&cc, wch, attrs, pair, nullptr);
        mvadd_wch(r, c, &cc);  // the bottom right cell reports ERR but is drawn
      }
    }
    if (TooSmall() && full) DrawTooSmallNotice();
    int visible = (screen.CursorShape() & kCursorHidden) ? 0 : 1;
    if (visible != cursor_visible) {
      curs_set(visible);
      cursor_visible = visible;
    }
    int cr = screen.CursorRow() - 1, ccol = screen.CursorCol() - 1;
    if (cr >= rows) cr = rows > 0 ? rows - 1 : 0;
    if (ccol >= cols) ccol = cols - 1;
    move(cr, ccol);
    refresh();
    full = false;
    drawn_version = screen.Version();
    last_draw = Clock::now();
  }
};

std::unique_ptr<SysopTerminal> SysopTerminal::Open() {
  // ncurses draws the CP437 glyphs as Unicode: it needs a UTF-8 locale.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  auto impl = std::make_unique<Impl>();
  impl->scr = newterm(nullptr, stdout, stdin);
  if (!impl->scr) return nullptr;
  set_term(impl->scr);
  raw();  // every key reaches the door, Ctrl-C included
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  impl->SetUpColours();
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);  // no SA_RESTART: the wait wakes and redraws
  impl->open = true;
  return std::unique_ptr<SysopTerminal>(new SysopTerminal(std::move(impl)));
}

SysopTerminal::SysopTerminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SysopTerminal::~SysopTerminal() {
  if (impl_->open) endwin();
  if (impl_->scr) delscreen(impl_->scr);
}

void SysopTerminal::Present(const LocalScreen& screen, bool force) {
  Impl& t = *impl_;
  if (!t.open) return;
  if (screen.Bells() != t.bells_seen) {
    t.bells_seen = screen.Bells();
    beep();
  }
  if (g_resized) {
    g_resized = 0;
    struct winsize ws;
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resize_term(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);
    t.full = true;
  }
  if (screen.Version() == t.drawn_version && !t.full) return;
  if (!force && Clock::now() - t.last_draw < kRedrawInterval) return;
  t.Draw(screen);
}

void SysopTerminal::Suspend() {
  if (!impl_->open) return;
  def_prog_mode();
  endwin();
}

void SysopTerminal::Resume(const LocalScreen& screen) {
  if (!impl_->open) return;
  reset_prog_mode();
  clearok(curscr, TRUE);
  impl_->full = true;
  impl_->cursor_visible = -1;
  impl_->Draw(screen);
}

void SysopTerminal::Close(const LocalScreen& screen) {
  Impl& t = *impl_;
  if (!t.open) return;
  t.open = false;
  curs_set(1);
  endwin();
  // What the door showed last stays in the terminal, as a PC's screen would.
  std::string text = ScreenAsSgrText(screen);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void SysopTerminal::Beep() {
  if (impl_->open) beep();
}

}  // namespace platform

}  // namespace qova::rt
