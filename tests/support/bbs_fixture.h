// A fake host on a fresh directory holding a BBS tree made by bbstree, the
// door reset, the current directory the caller's node and RA set: the door's
// files as the BBS leaves them when it starts the door.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/fake/fake_host.h"
#include "ra-files/bbstree.h"
#include "support/e2e_door.h"

using namespace qova::rt;

// PStrings print as their text in test failures.
inline void PrintTo(const PString& s, std::ostream* os) { *os << '"' << s.str() << '"'; }

namespace bbstest {

// Fresh directories and whole-file reads are the end-to-end helpers' own.
inline std::filesystem::path FreshDir(const std::string& tag) { return e2e::FreshDir("bbs-" + tag); }
inline std::string ReadFile(const std::string& p) { return e2e::ReadFile(p); }
inline void WriteFile(const std::string& p, const std::string& bytes) { bbstree::WriteText(p, bytes); }
// A text drop file of count CR LF lines: the numbered lines given (from 1), the rest empty.
inline std::string NumberedLines(const std::map<int, std::string>& lines, int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto it = lines.find(n);
    text += (it == lines.end() ? std::string() : it->second) + "\r\n";
  }
  return text;
}
template <std::size_t N>
std::string Bytes(const records::Image<N>& image) {
  return std::string(reinterpret_cast<const char*>(image.data()), N);
}

class BbsTest : public ::testing::Test {
 protected:
  BbsTest() : root_(FreshDir("t")), host_(root_.string()) {
    platform::InstallHost(&host_);
    ResetDoor();
  }
  ~BbsTest() override { std::filesystem::remove_all(root_); }

  // Makes the tree below <root>/bbs, goes to the caller's node directory,
  // sets RA and puts the door's program in <root>/doors/rumour.
  void MakeTree(const bbstree::TreeOptions& o = {}) {
    tree_ = bbstree::MakeTree((root_ / "bbs").string(), o);
    std::filesystem::create_directories(root_ / "doors" / "rumour");
    host_.SetProgramPath((root_ / "doors" / "rumour" / "rumour").string());
    host_.SetEnv("RA", tree_.raDir);
    ASSERT_EQ(host_.Files().ChangeDir(NodeDir(o.node)), 0);
  }
  std::string NodeDir(int n) const { return tree_.nodeDirs.at(n - 1); }
  // The door's paths as InitRuntime and DetectBbs leave them.
  void SetDoorPaths(int node = 1) {
    door.startDir = PString(NodeDir(node).substr(0, NodeDir(node).size() - 1));
    door.startDirSlash = PString(NodeDir(node));
    door.raPath = PString(tree_.raDir);
    door.exitInfoPath = PString(tree_.exitInfoFile);
  }

  std::filesystem::path root_;
  platform::FakeHost host_;
  bbstree::Tree tree_;
};

}  // namespace bbstest
