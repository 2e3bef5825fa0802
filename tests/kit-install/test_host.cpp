// A door's own test on the installed kit's test host (qova::test,
// qova-test.pc): the door runs in-process for a caller who presses a key.
// Exit code 0 when the door greeted the caller and ended with exit code 0.
#include <qova/door.h>
#include <qova/test.h>

#include <cstdio>
#include <string>

namespace {

void Greet() {
  qova::StartDoor();
  qova::WriteLine("Hello, " + qova::CurrentCaller().name + "!");
  qova::ReadKey();
}

}  // namespace

int main() {
  qova::test::TestBbs bbs({.callerName = "Ann Other"});
  bbs.CallerTypesAt(1000, "x");
  const int code = bbs.Run(Greet);
  if (code != 0 || bbs.CallerReceived().find("Hello, Ann Other!") == std::string::npos) {
    std::printf("the door ended with exit code %d; the caller received: %s\n", code, bbs.CallerReceived().c_str());
    return 1;
  }
  return 0;
}
