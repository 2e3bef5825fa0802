// Chat between the sysop and the caller, as the door starts and ends it.
#include "kit/door_end.h"
#include "qova/door.h"
#include "sysop/chat.h"

namespace qova {

void RunChat() {
  kit::CallGoesOn();
  ::RunChat();
}

void EndChat() {
  kit::CallGoesOn();
  ::EndChat();
}

bool ChatActive() {
  kit::CallGoesOn();
  return ::ChatActive();
}

void SetChatKey(bool on) {
  kit::CallGoesOn();
  ::SetChatKey(on);
}

}  // namespace qova
