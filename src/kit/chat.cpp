// Chat between the sysop and the caller, as the door starts and ends it.
#include "kit/door_end.h"
#include "qova/door.h"
#include "sysop/chat.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

void RunChat() {
  kit::CallGoesOn();
  rt::RunChat();
}

void EndChat() {
  kit::CallGoesOn();
  rt::EndChat();
}

bool ChatActive() {
  kit::CallGoesOn();
  return rt::ChatActive();
}

void SetChatKey(bool on) {
  kit::CallGoesOn();
  rt::SetChatKey(on);
}

}  // namespace qova
