// A remote call whose COM port the door cannot open, on the built door run
// headless: the local message is the one the BBS knows, "Unable to
// initialize fossil driver!!", the door ends with 0, and beside the message
// standard error has one line that says which variable, which value and
// what was wrong with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "ra-files/bbstree.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

struct Refusal {
  const char* name;
  const char* mapping;  // DOOR_COM1, or nullptr for none
  std::string why;      // the line on standard error
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class PortRefusedE2E : public ::testing::TestWithParam<Refusal> {};

TEST_P(PortRefusedE2E, TheMessageTheBbsKnowsAndOneLineSayingWhy) {
  const Refusal& r = GetParam();
  const std::string root = e2e::FreshDir("port-refused");
  bbstree::TreeOptions options;
  options.baud = 38400;
  bbstree::Tree tree = bbstree::MakeTree(root + "/bbs", options);
  ::unsetenv("DOOR_COM1");  // the test's own environment must not lend the door one

  e2e::DoorOptions o;
  o.cwd = tree.nodeDirs.at(0);
  o.env = {{"RA", tree.raDir}, {"DOOR_LOCAL", "none"}};
  if (r.mapping != nullptr) o.env.push_back({"DOOR_COM1", r.mapping});
  o.stderrFile = root + "/door.stderr";
  int code;
  {
    e2e::DoorProcess door(o);
    code = door.Wait();
  }
  const std::string err = e2e::ReadFile(o.stderrFile);
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("Unable to initialize fossil driver!!"), std::string::npos) << err;
  EXPECT_NE(("\n" + err).find("\nrumour: " + r.why + "\n"), std::string::npos) << err;
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortRefusedE2E,
    ::testing::Values(
        Refusal{"Unset", nullptr,
                "DOOR_COM1 is not set: it says how COM1 reaches the caller (fd:N, stdio or a device path)"},
        Refusal{"NotADescriptorNumber", "fd:three", "DOOR_COM1=fd:three: \"three\" after fd: is not a descriptor number"},
        Refusal{"NoSuchTransport", "COM1", "DOOR_COM1=COM1: \"COM1\" is none of fd:N, stdio or a device path"},
        Refusal{"DescriptorNotOpen", "fd:9,telnet",
                "DOOR_COM1=fd:9,telnet: descriptor 9 is not open (the BBS did not pass it on)"},
        Refusal{"NoSuchDevice", "/dev/no-such-tty",
                "DOOR_COM1=/dev/no-such-tty: cannot open /dev/no-such-tty: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
