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

#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/fake/fake_host.h"
#include "services/language.h"
#include "core/records/language_layout.h"
#include "services/prompt_file_format.h"

using namespace qova::rt;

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
    ResetDoor();
  }
  ~HostTest() override {
    platform::InstallHost(nullptr);
    std::filesystem::remove_all(root_);
  }

  // Loads a language named name whose prompt file (test.ral in the current
  // directory) is image, through a LANGUAGE.RA in the start directory.
  void LoadLanguageWithPromptImage(const std::vector<uint8_t>& image, const std::string& name = "Test") {
    WriteFileBytes(root_ / "test.ral", image);
    services::LanguageRecord r;
    r.Raw().fill(0xA5);  // bytes the door does not use: anything
    r.Set(language::languageName, PString(name));
    r.Set(language::promptFile, PString("test.ral"));
    std::filesystem::path dir = door.startDirSlash.empty() ? root_ : std::filesystem::path(door.startDirSlash.str());
    WriteFileBytes(dir / "LANGUAGE.RA", std::string(reinterpret_cast<const char*>(r.data()), r.kSize));
    door.exitInfo.Set(exitinfo::language, 1);
    LoadLanguage();
    ASSERT_EQ(LanguageName().str(), name);
  }
  void LoadLanguageWithPrompts(const std::vector<promptfile::PromptEntry>& entries) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(promptfile::BuildPromptFile(entries, &image, &error)) << error;
    LoadLanguageWithPromptImage(image);
  }

  std::filesystem::path root_;
  platform::FakeHost host_;
};

}  // namespace wordstest
