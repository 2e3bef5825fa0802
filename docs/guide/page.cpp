// A "page the sysop" key: the caller waits up to a minute for the sysop's
// Alt-C; the door tells the caller how it went.
#include <qova/door.h>
#include <qova/node.h>

void PageKey() {
  switch (qova::PageSysop("wants help with the game", 60)) {
    case qova::PageOutcome::Chatted: qova::WriteLine("Thanks for the chat!"); break;
    case qova::PageOutcome::NotAnswered: qova::WriteLine("Try again later."); break;
    default: break;  // the kit has said why (paging off, too many pages, ESC)
  }
}
