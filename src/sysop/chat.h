// Chat between the sysop and the caller: both type, both screens show what
// each side types, the sysop's characters in one colour and the caller's in
// another. While a chat runs the caller's time is not charged, the
// inactivity watchdog rests, the caller's keys go to the chat and not to the
// door, and the status line shows that a chat is on. Afterwards the door's
// screen and cursor are back as they were, on both sides, and the door goes
// on where it was.
//
// The sysop starts one with Alt-C on the local keyboard (a terminal or a
// seat) and ends it with Alt-C or ESC there. A door can start one itself
// (a "page the sysop" key) and can take Alt-C away from the sysop.
#pragma once

#include <cstdint>

namespace qova::rt {

// The colours of each side's characters.
inline constexpr uint8_t kChatSysopColour = 0x0E;   // yellow on black
inline constexpr uint8_t kChatCallerColour = 0x0B;  // light cyan on black

// Runs a chat on the cleared window from the start text (language item 69) to the end text
// (item 71) and returns when the sysop ends it, or at the next key after
// EndChat. Does nothing while a chat already runs. The caller's wish to
// chat is served: it is cleared. Hot keys rest during the chat; F1..F10
// still choose status pages.
void RunChat();
// Records (or clears) the caller's wish to chat, which the status line
// shows ("[WANTS CHAT]") and a chat clears.
void SetChatWish(bool on);
bool ChatWished();
// True while a chat runs.
bool ChatActive();
// Asks a running chat to end (from a hook the door runs meanwhile).
void EndChat();
// Alt-C starts a chat (on, the default once the sysop's keys are installed)
// or reaches the door as an ordinary extended key (off).
void SetChatKey(bool on);
// Installs the Alt-C handler in the hot-key table unless the door turned it off.
void InstallChatKey();
// A fresh door: no chat, Alt-C on.
void ResetChat();

}  // namespace qova::rt
