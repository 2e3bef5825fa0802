// The sysop status line: two rows at the bottom of the local screen that
// tell the sysop about the caller and the call. It lives only in screen
// memory (WriteScreenAt): nothing of it goes to the caller and the cursor
// never moves for it. While a page from 1 to 9 is shown the door's text
// window is rows 1 to 23; page 10 gives the door all 25 rows.
#include "sysop/status_line.h"

#include "comm/caller_terminal.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/clock_text.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "services/date_format.h"
#include "services/language.h"
#include "services/node_files.h"
#include "sysop/chat.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// What the status line last drew of its changing fields.
struct StatusState {
  uint16_t shownMinutes = 0;     // minutes-left value last drawn on page 1
  uint8_t shownChatWish = 0;     // chat-request byte last drawn on page 1
  uint32_t clockDrawnAt = 0;     // tick count when page 4's clock was last drawn
};

StatusState& State() {
  static StatusState state;
  return state;
}

constexpr uint8_t kTopRow = 23;     // row 24, counted from 0 for WriteScreenAt
constexpr uint8_t kBottomRow = 24;  // row 25
constexpr uint8_t kRowWidth = 80;
constexpr uint8_t kDoorRows = 23;   // the door's window while a status page is shown
constexpr uint8_t kNoStatusLine = 10;

// Page 6: two lines of our own, centred; the top one names the caller's
// terminal when the line's `auto` option found it out.
constexpr const char* kAboutTop = "The Rumour Door - sysop console";
constexpr const char* kTerminalLabel = "Caller's terminal: ";
constexpr const char* kAboutBottom = "F1 status   F2-F5 caller   F7 EMSI   F9 sysop keys   F10 off";
// Page 7: what the caller's mailer told us in the EMSI handshake.
constexpr const char* kNoEmsiLabel = "EMSI: this call did not start with an EMSI handshake";
constexpr const char* kEmsiSoftwareLabel = "EMSI software: ";
constexpr const char* kEmsiVersionLabel = "Version & requests: ";

PString Cut(const PString& s, uint8_t width) { return s.substr(0, width); }
PString Pad(const PString& s, uint8_t width) { return PadRight(s, width); }
PString Row(const PString& s) { return Cut(s, kRowWidth); }
PString Num(int32_t n) { return IntToStr(n); }

PString Field(records::Text f) { return door.exitInfo.Get(f); }
int32_t Field(records::U16 f) { return door.exitInfo.Get(f); }
int32_t Field(records::I32 f) { return door.exitInfo.Get(f); }
int32_t Field(records::U8 f) { return door.exitInfo.Get(f); }
bool Field(records::Bool f) { return door.exitInfo.Get(f); }

// The chat request is a byte: any value but 0 asks for a chat.
uint8_t ChatWish() { return door.exitInfo.Raw()[exitinfo::wantsChat.offset]; }

uint8_t ChatColour() {
  return static_cast<uint8_t>(door.config.Get(config::chatForeground) +
                              16 * door.config.Get(config::chatBackground) + 128);
}

// Writes at a 1-based column of a 0-based status row in the given colour,
// leaving the door's own attribute as it was.
void Paint(uint8_t col, uint8_t row, const PString& s, uint8_t attr) {
  uint8_t saved = comm::LocalAttr();
  comm::SetLocalAttr(attr);
  WriteScreenAt(static_cast<uint8_t>(col - 1), row, s);
  comm::SetLocalAttr(saved);
}

void PageOne(PString* top, PString* bottom) {
  PString t = Field(exitinfo::userName) + " of " + Field(exitinfo::location) + " at " +
              Num(Field(exitinfo::baud));
  if (Field(exitinfo::errorFreeConnect)) {
    PString suffix = door.modem.Get(modem::errorFreeSuffix);
    if (suffix.front() != '/') suffix = "/" + suffix;
    t = Row(t + suffix);
  }
  t = Row(t + " bps");
  if (Field(exitinfo::emsiCall)) t = Row(Pad(Cut(t, 50), 51) + "[EMSI]");
  t = Row(Pad(Cut(t, 57), 58) + "[PAGE " + (PagingAllowed() ? "ON" : "OFF") + "]");
  t = Row(Pad(t, 69) + "[Line:" + PadLeft(Num(door.nodeNumber), 2) + "]");

  PString b = Row("Security: " + Pad(Num(Field(exitinfo::security)), 5) + " Time: " +
                  Num(Field(exitinfo::timeLimit)) + " mins ");
  if (Field(exitinfo::sysopNext)) b = Row(Pad(b, 38) + "[SN]");
  if (Field(exitinfo::ripMode)) {
    b = Row(Pad(b, 43) + "[RIP]");
  } else {
    if (door.ansi) b = Row(Pad(b, 43) + "[ANSI]");
    if (door.avatar) b = Row(Pad(b, 50) + "[AVT]");
  }
  b = Row(Pad(b, 69) + "[F9]=Help");
  *top = t;
  *bottom = b;
}

void PageTwo(PString* top, PString* bottom) {
  *top = Row(Cut(Pad("Voice#: " + Field(exitinfo::voicePhone), 22), 29) + "Last Call    : " +
             Field(exitinfo::lastTime) + " on " + FormatDate(Field(exitinfo::lastDate), 4) +
             "  First Call : " + FormatDate(Field(exitinfo::firstDate), 4));
  PString b = Row(Cut(Pad("Data #: " + Field(exitinfo::dataPhone), 22), 29) + "Times Called : " +
                  Num(Field(exitinfo::timesCalled)));
  b = Row(Pad(b, 47) + "Age : " + Num(CallerAge()));
  b = Row(Pad(b, 58) + "Birthdate : " + FormatDate(Field(exitinfo::birthDate), 4));
  *bottom = b;
}

void PageThree(PString* top, PString* bottom) {
  *top = Row(Pad("UpLoads: " + Num(Field(exitinfo::uploadsK)) + "k, " + Num(Field(exitinfo::uploads)) +
                     " files",
                 32) +
             "Downloads: " + Num(Field(exitinfo::downloadsK)) + "k, " + Num(Field(exitinfo::downloads)) +
             " files");
  const ExitInfoImage& info = door.exitInfo;
  *bottom = Row("Flags: (A):" + FlagString(info.Get(exitinfo::flags, 0)) + "  (B):" +
                FlagString(info.Get(exitinfo::flags, 1)) + "  (C):" + FlagString(info.Get(exitinfo::flags, 2)) +
                "  (D):" + FlagString(info.Get(exitinfo::flags, 3)));
}

PString ClockField() { return "[Time:" + TimeString(false, false) + "]"; }

void PageFour(PString* top, PString* bottom) {
  PString t = Row("Last Caller: " + Field(exitinfo::lastCaller) + "    Total System Calls : " +
                  Num(Field(exitinfo::totalCalls)));
  *top = Row(Pad(t, 67) + ClockField());
  PString b = Field(exitinfo::eventStatus) == 1
                  ? Row("Next Event: " + Field(exitinfo::eventStartTime) + ", " + "errlvl: " +
                        Num(Field(exitinfo::eventErrorLevel)))
                  : PString("Next Event: none, errlvl: 0");
  PString comment = Trim(Field(exitinfo::comment));
  if (!comment.empty()) b = Row(b + ", Com: " + comment);
  *bottom = b;
}

void PageFive(PString* top, PString* bottom) {
  PString t = Row(Pad("Msgs posted    : " + Num(Field(exitinfo::msgsPosted)), 29) + "Highread : " +
                  Num(Field(exitinfo::lastRead)));
  PString language = LanguageName();
  uint8_t width = language.size() < 65 ? static_cast<uint8_t>(65 - language.size()) : 0;
  t = Row(Pad(t, width) + language);
  *top = Row(Pad(t, 67) + "Group : " + Num(Field(exitinfo::group)));
  *bottom = Row(Pad("Netmail credit : " + Num(Field(exitinfo::credit)), 29) + "Handle   : " +
                Field(exitinfo::handle));
}

PString Centred(const PString& text) {
  const PString cut = Row(text);
  return Row(Replicate(' ', static_cast<uint8_t>(40 - cut.size() / 2)) + cut);
}

PString AboutTop() {
  if (door.callerTerminal.found == platform::CallerTerminal::Found::kNotAsked) return kAboutTop;
  return kTerminalLabel + CallerTerminalText(door.callerTerminal);
}

void PageSeven(PString* top, PString* bottom) {
  PString t = kNoEmsiLabel;
  PString b;
  if (Field(exitinfo::emsiCall)) {
    PString software = Field(exitinfo::emsiSoftware);
    t = Row(kEmsiSoftwareLabel + software);
    if (software.contains(' ')) {
      std::size_t lastSpace = 0;
      for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i] == ' ') lastSpace = i;
      b = t.substr(lastSpace + 1) + b;
      t = t.substr(0, lastSpace + 1);
    }
    b = Row(kEmsiVersionLabel + b);
    PString requests = Field(exitinfo::emsiRequests);
    b = Row(Pad(b, static_cast<uint8_t>(79 - requests.size())) + requests);
  }
  *top = t;
  *bottom = b;
}

void BuildPage(uint8_t page, PString* top, PString* bottom) {
  switch (page) {
    case 1: PageOne(top, bottom); break;
    case 2: PageTwo(top, bottom); break;
    case 3: PageThree(top, bottom); break;
    case 4: PageFour(top, bottom); break;
    case 5: PageFive(top, bottom); break;
    case 6:
      *top = Centred(AboutTop());
      *bottom = Centred(kAboutBottom);
      break;
    case 7: PageSeven(top, bottom); break;
    case 8:
      *top = "   ";
      *bottom = "   ";
      break;
    case 9:
      *top = "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS";
      *bottom = "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra Stats";
      break;
    default:  // page 10: no status line
      top->clear();
      bottom->clear();
      break;
  }
}

void DrawPageOneFields() {
  uint16_t minutes = door.exitInfo.Get(exitinfo::timeLimit);
  uint8_t wish = ChatWish();
  Paint(23, kBottomRow, PadRight(Num(minutes) + " mins ", 10), StatusColour());
  if (wish != 0) Paint(57, kBottomRow, "[WANTS CHAT]", ChatColour());
  State().shownMinutes = minutes;
  State().shownChatWish = wish;
}

void DrawClock() {
  State().clockDrawnAt = platform::TheClock().Ticks();
  Paint(68, kTopRow, ClockField(), StatusColour());
}

}  // namespace

uint8_t StatusPage() { return door.exitInfo.Get(exitinfo::statusLine); }

uint8_t StatusColour() {
  return static_cast<uint8_t>(door.config.Get(config::statusForeground) +
                              16 * door.config.Get(config::statusBackground));
}

void ShowStatusPage(uint8_t n) {
  uint8_t current = StatusPage();
  if (n == current) return;
  if (n > 10) n = static_cast<uint8_t>(n - 10);
  if (n == 0 || n > 10) return;

  PString top, bottom;
  BuildPage(n, &top, &bottom);

  // Page 10 blanks the rows in light grey on black, unless they are off already.
  uint8_t colour = n == kNoStatusLine ? 0x07 : StatusColour();
  if (!(n == kNoStatusLine && current == kNoStatusLine)) {
    Paint(1, kTopRow, Pad(top, kRowWidth), colour);
    Paint(1, kBottomRow, Pad(bottom, kRowWidth), colour);
  }
  if (n == 1 && ChatWish() != 0) Paint(57, kBottomRow, "[WANTS CHAT]", ChatColour());
  // While the sysop chats with the caller every page says so.
  if (n != kNoStatusLine && ChatActive()) Paint(57, kBottomRow, "[CHAT]", ChatColour());

  // The door's window: the cursor stays where it was, but never on the status rows.
  auto& screen = platform::TheConsole().Screen();
  int col = screen.CursorCol();
  int row = screen.CursorRow();
  if (n == kNoStatusLine) {
    screen.SetWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  } else {
    if (row > kDoorRows) row = kDoorRows;
    screen.SetWindow(1, 1, platform::kScreenCols, kDoorRows);
  }
  screen.SetCursorAbsolute(col, row);
  door.exitInfo.Set(exitinfo::statusLine, n);
}

void RefreshStatusFields() {
  uint8_t page = StatusPage();
  if (page == 1) {
    if (door.exitInfo.Get(exitinfo::timeLimit) != State().shownMinutes ||
        ChatWish() != State().shownChatWish)
      DrawPageOneFields();
  } else if (page == 4) {
    // The clock is redrawn once a minute, and at once when midnight has passed.
    uint32_t now = platform::TheClock().Ticks();
    uint32_t drawn = State().clockDrawnAt;
    if (now < drawn || now > drawn + platform::kTicksPerMinute) DrawClock();
  }
}

void ResetStatusLine() { State() = StatusState{}; }

void DoorStatusPages::Show(uint8_t n) { ShowStatusPage(n); }

uint32_t TicksUntilStatusClock(uint32_t now) {
  if (StatusPage() != 4) return kNoTickDue;
  const uint32_t drawn = State().clockDrawnAt;
  const uint32_t redraw = drawn + platform::kTicksPerMinute + 1;  // the first tick past a minute
  return now < drawn || now >= redraw ? 1 : redraw - now;
}

int CallerAge() {
  PString birth = door.exitInfo.Get(exitinfo::birthDate);  // MM-DD-YY
  int32_t month = StrToInt(birth.substr(0, 2));
  int32_t day = StrToInt(birth.substr(3, 2));
  int32_t year = StrToInt(birth.substr(6, 2));
  if (!(year >= 0 && year <= 99 && month >= 1 && month <= 12 && day >= 1 && day <= 31)) return 0;
  platform::DosDate today = platform::TheClock().Date();
  // The BBS keeps two digits of the year: one above this year's two digits
  // is of the century before (in 2026, 70 is 1970 and 26 is 2026).
  int32_t century = today.year - today.year % 100;
  int32_t born = century + year;
  if (year > today.year % 100) born -= 100;
  int32_t age = today.year - born - 1;
  if (today.month > month || (today.month == month && today.day >= day)) ++age;
  return age > 0 ? age : 0;  // a birthday later in the year of birth itself
}

}  // namespace qova::rt
