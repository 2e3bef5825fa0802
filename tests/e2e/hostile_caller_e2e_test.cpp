// A hostile caller on the built door's telnet line: compression started by
// a request libtelnet reads differently from a simple scan, then a few
// hundred compressed bytes that would inflate to 100,000. The door must take
// them as plain bytes, live on, and hand the caller back with the record.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e_door.h"
#include "support/zlib_stream.h"

namespace {

TEST(HostileCaller, ACompressionRequestWithAnIacAsItsOptionCannotOverrunTheDoor) {
  e2e::DoorBbs bbs("hostile");
  const std::string before = bbs.FreshNodeFiles(1);
  e2e::DoorCallOptions options;
  options.lineOptions = ",telnet";
  e2e::DoorCall call(bbs, 1, options);
  ASSERT_TRUE(call.Caller().WaitFor("Enter Rumour")) << call.Diagnostics();
  // IAC SB IAC, IAC SB 86, IAC SE: the first IAC after SB is that
  // subnegotiation's option, so what follows starts compression.
  const std::string request("\xFF\xFA\xFF\xFF\xFA\x56\xFF\xF0", 8);
  call.Caller().Send(request + testsupport::ZlibCompressed(std::string(100000, 'B')));
  call.Caller().WaitTaken();  // the door has read it all (or ended the call)
  call.Caller().Close();  // the caller hangs up (if the bytes did not end the call already)
  const int code = call.WaitExit(15000);
  EXPECT_EQ(code, 0) << call.Diagnostics();
  EXPECT_EQ(e2e::WrittenBackProblem(before, bbs.ExitInfo(1)), "") << call.Diagnostics();
}

}  // namespace
