// Keys from both sides and the caller's line of text.
#include "comm/door_console.h"
#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "core/call_facts.h"
#include "kit/door_end.h"
#include "kit/kit_text.h"
#include "qova/door.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

bool KeyWaiting() {
  kit::CallGoesOn();
  return KeyAvailable();
}

unsigned char ReadKey() {
  kit::CallGoesOn();
  return rt::ReadKey();
}

Key ReadKeyPress() {
  kit::CallGoesOn();
  Key key;
  key.code = rt::ReadKey();
  key.fromSysop = comm::LastKeyWasLocal();
  if (key.code == 0) {
    key.extended = true;
    key.code = rt::ReadKey();
  }
  return key;
}

std::optional<Key> ReadKeyFor(int ms) {
  kit::CallGoesOn();
  // A long wait goes in pieces the runtime's wait takes.
  constexpr int kPieceMs = 60000;
  int left = ms < 0 ? 0 : ms;
  for (;;) {
    const int piece = left < kPieceMs ? left : kPieceMs;
    if (WaitForKeyPolling(static_cast<uint16_t>(piece))) return ReadKeyPress();
    left -= piece;
    if (left <= 0) return std::nullopt;
  }
}

std::string ReadLine(int maxLength) {
  kit::CallGoesOn();
  const int length = maxLength < 1 ? 1 : maxLength > 255 ? 255 : maxLength;
  return kit::FromText(ReadLn(static_cast<uint8_t>(length)));
}

}  // namespace qova
