// A fake host on a fresh directory and the door reset, for the tests of the
// language prompts, the date texts and the activity log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "door/door_state.h"
#include "platform/fake/fake_host.h"

namespace wordstest {

inline std::filesystem::path FreshDir(const std::string& tag) {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() /
           ("words-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

inline void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}
inline void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  WriteFileBytes(p, std::string(bytes.begin(), bytes.end()));
}

inline std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostTest : public ::testing::Test {
 protected:
  HostTest() : root_(FreshDir("t")), host_(root_.string()) {
    platform::InstallHost(&host_);
    door = DoorState{};
  }
  ~HostTest() override {
    platform::InstallHost(nullptr);
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  platform::FakeHost host_;
};

}  // namespace wordstest
