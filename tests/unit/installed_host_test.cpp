// The installed host's services: each accessor reaches the service of the
// host installed last, the one a host's own accessor gives (a test host's
// own files included), and nothing of a host installed before it.
#include "platform/host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "platform/fake/fake_host.h"
#include "platform/fake/forwarding_files.h"

using namespace qova::rt;

namespace fs = std::filesystem;

namespace {

// A test host that puts files of its own in front of the fake host's.
class OwnFilesHost : public platform::FakeHost {
 public:
  explicit OwnFilesHost(const std::string& root) : FakeHost(root), files_(FakeHost::Files()) {}
  platform::FileSystem& Files() override { return files_; }

 private:
  platform::ForwardingFiles files_;
};

class InstalledHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("installedhost-" + std::to_string(rd()));
  }
  void TearDown() override {
    platform::InstallHost(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

struct Service {
  const char* name;
  std::function<const void*(platform::Host&)> ofHost;
  std::function<const void*()> installed;
};

const Service kServices[] = {
    {"files", [](platform::Host& h) -> const void* { return &h.Files(); }, [] { return (const void*)&platform::TheFiles(); }},
    {"line", [](platform::Host& h) -> const void* { return &h.Line(); }, [] { return (const void*)&platform::TheLine(); }},
    {"console", [](platform::Host& h) -> const void* { return &h.Console(); },
     [] { return (const void*)&platform::TheConsole(); }},
    {"clock", [](platform::Host& h) -> const void* { return &h.Clock(); }, [] { return (const void*)&platform::TheClock(); }},
    {"process", [](platform::Host& h) -> const void* { return &h.Process(); },
     [] { return (const void*)&platform::TheProcess(); }},
    {"seat", [](platform::Host& h) -> const void* { return &h.Seat(); }, [] { return (const void*)&platform::TheSeat(); }},
};

TEST_F(InstalledHost, EachServiceIsThatOfTheHostInstalledLast) {
  platform::FakeHost first((dir_ / "first").string());
  OwnFilesHost second((dir_ / "second").string());
  ASSERT_NE(&second.Files(), &second.FakeHost::Files());  // the test host's own files stand in front

  platform::InstallHost(&first);
  EXPECT_EQ(&platform::TheHost(), &first);
  for (const Service& s : kServices) EXPECT_EQ(s.installed(), s.ofHost(first)) << s.name;

  platform::InstallHost(&second);
  EXPECT_EQ(&platform::TheHost(), &second);
  for (const Service& s : kServices) {
    EXPECT_EQ(s.installed(), s.ofHost(second)) << s.name;
    EXPECT_NE(s.installed(), s.ofHost(first)) << s.name;
  }
}

// A call through an accessor acts on that host: a file made through
// TheFiles() lands below the installed host's root.
TEST_F(InstalledHost, ACallThroughTheAccessorActsOnTheInstalledHost) {
  platform::FakeHost first((dir_ / "first").string());
  platform::FakeHost second((dir_ / "second").string());
  platform::InstallHost(&second);
  int handle = -1;
  ASSERT_EQ(platform::TheFiles().CreateFile("MADE.TXT", &handle), platform::dos_error::kOk);
  EXPECT_EQ(platform::TheFiles().CloseFile(handle), platform::dos_error::kOk);
  EXPECT_TRUE(fs::exists(dir_ / "second" / "MADE.TXT"));
  EXPECT_FALSE(fs::exists(dir_ / "first" / "MADE.TXT"));
}

}  // namespace
