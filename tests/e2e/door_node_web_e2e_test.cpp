// Web callers: door-node's own page, with xterm.js, in Debian's headless
// chromium driven by puppeteer-core (tests/support/web_caller.js). A whole
// rumour call: the title's box corners drawn as the right glyphs, typed and
// pasted text saved, the window's size at the start reaching the door; and
// a resize of the window reaching the door's line as NAWS.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/demo_bbs.h"
#include "support/e2e_door.h"
#include "support/stream_caller.h"

namespace {

namespace fs = std::filesystem;
using e2e::DemoBbs;

std::string WebFiles() { return fs::path(e2e::BinDir() + "/../share/door-node/web").lexically_normal().string(); }
std::string NodeModules() { return std::string(DOOR_SOURCE_DIR) + "/tools/door-node/web/node_modules"; }

bool HaveBrowser() {
  return ::access("/usr/bin/chromium", X_OK) == 0 && ::access("/usr/bin/node", X_OK) == 0 &&
         fs::exists(NodeModules() + "/puppeteer-core") && fs::exists(WebFiles() + "/xterm.js");
}

// Runs the browser on url in mode; what it printed (one JSON line), or "" with why in *errors.
std::string Browse(const DemoBbs& bbs, const std::string& url, const std::string& mode, std::string* errors) {
  e2e::DoorOptions o;
  o.program = "/usr/bin/node";
  o.args = {std::string(DOOR_SOURCE_DIR) + "/tests/support/web_caller.js", url, mode};
  o.env = {{"NODE_PATH", NodeModules()}};
  o.stdoutFile = bbs.Root() + "/browser." + mode + ".out";
  o.stderrFile = bbs.Root() + "/browser." + mode + ".err";
  e2e::DoorProcess browser(o);
  const int code = browser.Wait(180000);
  *errors = e2e::ReadFile(o.stderrFile);
  return code == 0 ? e2e::ReadFile(o.stdoutFile) : "";
}

// The numbers of a JSON pair "key":[A,B].
std::pair<int, int> Pair(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\":[");
  if (at == std::string::npos) return {0, 0};
  int a = 0, b = 0;
  std::sscanf(json.c_str() + at + key.size() + 4, "%d,%d", &a, &b);
  return {a, b};
}

TEST(DoorNodeWebE2E, AWholeCallInAHeadlessBrowser) {
  ASSERT_TRUE(HaveBrowser()) << "chromium, node and the npm packages are needed (scripts/deps installs them)";
  DemoBbs bbs({"--web", "0", "--web-files", WebFiles()});
  const int port = bbs.ListenerPort("web");
  ASSERT_GT(port, 0) << bbs.Output();
  std::string errors;
  const std::string json = Browse(bbs, "http://127.0.0.1:" + std::to_string(port) + "/?name=Web%20Walt", "call", &errors);
  ASSERT_FALSE(json.empty()) << errors << bbs.Output();
  EXPECT_NE(json.find("\"corners\":[\"\xE2\x95\x94\",\"\xE2\x95\x97\",\"\xE2\x95\x9A\",\"\xE2\x95\x9D\"]"),
            std::string::npos)
      << json;  // U+2554 U+2557 U+255A U+255D: CP437's C9 BB C8 BC
  EXPECT_NE(bbs.Rumours().find("From the web pasted"), std::string::npos) << bbs.Rumours();
  EXPECT_TRUE(bbs.WaitOutput("node 1: Web Walt from 127.0.0.1 over web connected")) << bbs.Output();
  const auto [cols, rows] = Pair(json, "before");
  ASSERT_GT(cols, 0) << json;
  EXPECT_TRUE(bbs.WaitOutput("caller's terminal: XTERM-256COLOR, " + std::to_string(cols) + "x" +
                             std::to_string(rows) + ", UTF-8"))
      << bbs.Output();
}

// A door in the rumour door's place that keeps what arrives on its line.
void PlantRecordingDoor(DemoBbs& bbs) {
  fs::remove(bbs.Door());
  std::ofstream(bbs.Door()) << "#!/bin/sh\nexec timeout 6 cat <&3 > \"$(dirname \"$0\")/line.bytes\"\n";
  fs::permissions(bbs.Door(), fs::perms::owner_all);
}

TEST(DoorNodeWebE2E, AResizeOfTheWindowReachesTheDoorAsNaws) {
  ASSERT_TRUE(HaveBrowser()) << "chromium, node and the npm packages are needed (scripts/deps installs them)";
  DemoBbs bbs({"--web", "0", "--web-files", WebFiles()}, PlantRecordingDoor);
  const int port = bbs.ListenerPort("web");
  ASSERT_GT(port, 0) << bbs.Output();
  std::string errors;
  const std::string json = Browse(bbs, "http://127.0.0.1:" + std::to_string(port) + "/?name=Rae", "resize", &errors);
  ASSERT_FALSE(json.empty()) << errors;
  ASSERT_TRUE(bbs.WaitOutput("node 1: Rae from 127.0.0.1 over web ended", 20000)) << bbs.Output();
  const std::string line = e2e::ReadFile(bbs.Root() + "/bin/line.bytes");
  const auto naws = [](std::pair<int, int> size) {
    std::string s = "\xff\xfa\x1f";
    for (int v : {size.first, size.second}) s += {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)};
    return s + "\xff\xf0";
  };
  EXPECT_EQ(line.find(naws(Pair(json, "before"))), line.find("\xff\xfa\x1f")) << "the first size, at the start";
  EXPECT_NE(line.find(naws(Pair(json, "after"))), std::string::npos) << json;
}

TEST(DoorNodeWebE2E, ThePageItsFilesAndRefusals) {
  ASSERT_TRUE(fs::exists(WebFiles() + "/xterm.js")) << "xterm.js is needed (scripts/deps installs it)";
  DemoBbs bbs({"--web", "0", "--web-files", WebFiles()});
  const int port = bbs.ListenerPort("web");
  ASSERT_GT(port, 0) << bbs.Output();
  struct Case {
    std::string request, answer;
  };
  const Case cases[] = {
      {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Type: text/html"},
      {"GET /xterm.js HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Type: text/javascript"},
      {"GET /../ra/CONFIG.RA HTTP/1.1\r\n\r\n", "HTTP/1.1 404"},
      {"POST / HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
      {"GET /call?name=Bo HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},  // no WebSocket asked for
      {"GET /call?name=%1b[2J HTTP/1.1\r\nUpgrade: websocket\r\nSec-WebSocket-Key: x\r\n\r\n", "HTTP/1.1 403"},
      {"GET / HTTP/1.1\r\n" + std::string(9000, 'a') + "\r\n\r\n", "HTTP/1.1 431"},
  };
  for (const Case& c : cases) {
    e2e::StreamCaller caller(e2e::TcpConnect(port));
    caller.Types(c.request);
    ASSERT_TRUE(caller.WaitClosed()) << c.request.substr(0, 40);
    EXPECT_EQ(caller.Data().substr(0, c.answer.size()), c.answer) << c.request.substr(0, 40);
  }
  EXPECT_EQ(bbs.Output().find("connected"), std::string::npos) << bbs.Output();
}

}  // namespace
