// Chat between the sysop and the caller. It runs as a loop of its own on the
// door's key stream: each key read tells which side typed it, and its echo
// goes through the console, so both screens show it. The door's screen is
// saved before and put back after, locally from the saved cells and on the
// caller's terminal by drawing it again.
#include "sysop/chat.h"

#include <array>
#include <memory>

#include "comm/door_console.h"
#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/backquote_codes.h"
#include "core/call_facts.h"
#include "platform/pc_keys.h"
#include "sysop/hot_keys.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"

namespace qova::rt {

namespace {

// A chat row holds at most 79 characters: the 80th column is never written,
// so neither terminal wraps on its own.
constexpr int kChatRowWidth = 79;

// The chat's own state.
struct ChatState {
  bool active = false;         // a chat runs
  bool endRequested = false;   // the door asked the running chat to end
  bool keyOff = false;         // Alt-C is an ordinary key for the door, not a chat
  // The row typed so far since the last line end: each character with the
  // colour of the side that typed it, so a word wrapped to the next row
  // keeps its colour.
  std::array<uint8_t, kChatRowWidth> rowChars{};
  std::array<uint8_t, kChatRowWidth> rowAttrs{};
  uint8_t rowLength = 0;
};

ChatState& State() {
  static ChatState state;
  return state;
}

// How long the end text stays on the caller's screen before the door's
// screen comes back.
constexpr uint16_t kEndTextMs = 1000;

// For the time of a chat: no minutes charged, no idle count, no hot keys;
// each comes back as it was however the chat ends (the door may end inside it).
class ChatScope {
 public:
  ChatScope()
      : hotKeys_(comm::HotKeysEnabled()),
        counting_(InactivityCounting()),
        suspended_(ChargingSuspended()) {
    State().active = true;
    State().endRequested = false;
    State().rowLength = 0;
    comm::SetHotKeysEnabled(false);
    SetInactivityCounting(false);
    SetChargingSuspended(true);
  }
  ~ChatScope() {
    State().active = false;
    State().endRequested = false;
    comm::SetHotKeysEnabled(hotKeys_);
    // The idle count starts afresh: the chat was not idle time.
    RestartIdleTime();
    SetInactivityCounting(counting_);
    SetChargingSuspended(suspended_);
  }
  ChatScope(const ChatScope&) = delete;
  ChatScope& operator=(const ChatScope&) = delete;

 private:
  bool hotKeys_, counting_, suspended_;
};

void UseColour(uint8_t attr) {
  comm::SetLocalAttr(attr);
  SyncAttr();
}

// One character on both screens in its side's colour. The control-code
// filter shows a doubled backquote as one, so a typed backquote is just a
// backquote and never starts a code.
void Show(uint8_t ch, uint8_t attr) {
  UseColour(attr);
  if (ch == kBackquote) {
    Write(std::string_view("``"));
  } else {
    WriteChar(ch);
  }
}

void NewRow() {
  WriteLn();
  State().rowLength = 0;
}

// A full row: the word being typed moves to the next row, unless the row is
// one word.
void WrapRow() {
  auto& chat = State();
  int start = chat.rowLength;
  while (start > 0 && chat.rowChars[start - 1] != ' ') --start;
  if (start == 0) {
    NewRow();
    return;
  }
  const int wordLength = chat.rowLength - start;
  PString erase;
  for (int i = 0; i < wordLength; ++i) erase += PString("\b \b");
  if (!erase.empty()) Write(erase);
  std::array<uint8_t, kChatRowWidth> chars = chat.rowChars, attrs = chat.rowAttrs;
  NewRow();
  for (int i = 0; i < wordLength; ++i) {
    Show(chars[start + i], attrs[start + i]);
    chat.rowChars[i] = chars[start + i];
    chat.rowAttrs[i] = attrs[start + i];
  }
  chat.rowLength = static_cast<uint8_t>(wordLength);
}

void Type(uint8_t ch, uint8_t attr) {
  auto& chat = State();
  if (chat.rowLength == kChatRowWidth) {
    // A space at the end of a full row is the line end itself.
    if (ch == ' ') {
      NewRow();
      return;
    }
    WrapRow();
  }
  Show(ch, attr);
  chat.rowChars[chat.rowLength] = ch;
  chat.rowAttrs[chat.rowLength] = attr;
  ++chat.rowLength;
}

void Backspace() {
  if (State().rowLength == 0) return;
  --State().rowLength;
  Write(std::string_view("\b \b"));
}

// Waits for a key without spinning; false when the door asked the chat to end.
bool AwaitKey() {
  while (!KeyAvailable()) {
    if (State().endRequested) return false;
    IdleUntilDue();
  }
  return !State().endRequested;
}

void ChatLoop() {
  while (AwaitKey()) {
    const uint8_t k = ReadKey();
    const bool local = comm::LastKeyWasLocal();
    if (k == 0) {
      const uint8_t code = ReadKey();
      if (local && code == kAltC) return;
      continue;  // other extended keys have no meaning in a chat
    }
    if (local && k == kEsc) return;
    const uint8_t colour = local ? kChatSysopColour : kChatCallerColour;
    if (k == kReturn) {
      UseColour(colour);
      NewRow();
    } else if (k == kBackspace) {
      Backspace();
    } else if (k >= ' ' && k != 127) {
      Type(k, colour);
    }
  }
}

void ChatKey() { RunChat(); }

}  // namespace

void SetChatWish(bool on) { door.exitInfo.Set(exitinfo::wantsChat, on); }
bool ChatWished() { return door.exitInfo.Get(exitinfo::wantsChat); }

void RunChat() {
  if (State().active) return;
  std::unique_ptr<ScreenSave> saved = SaveScreen(1, 1, 80, 25);
  {
    ChatScope scope;
    SetChatWish(false);
    ShowStatusPage(static_cast<uint8_t>(StatusPage() + 10));  // the chat marker

    // The chat has the door's window to itself.
    DoorClrScr();
    UseColour(kChatSysopColour);
    WriteLn(door.chatStartText);
    ChatLoop();

    UseColour(kChatSysopColour);
    if (WhereX() != 1) WriteLn();
    WriteLn(door.chatEndText);
    DelayPolling(kEndTextMs);
    // Keys typed while the end text showed were meant for the chat.
    FlushKeys();
  }
  // The whole screen, the status line without the chat marker, the cursor
  // and the colours come back locally; the caller's terminal is drawn again.
  RestoreScreen(std::move(saved));
  RepaintCaller();
}

bool ChatActive() { return State().active; }

void EndChat() {
  if (State().active) State().endRequested = true;
}

void SetChatKey(bool on) {
  State().keyOff = !on;
  SetHotKey(kAltC, on ? SysopKeyHandler([] { ChatKey(); }) : SysopKeyHandler());
}

void InstallChatKey() { SetChatKey(!State().keyOff); }

void ResetChat() { State() = ChatState{}; }

}  // namespace qova::rt
