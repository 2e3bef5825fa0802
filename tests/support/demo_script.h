// scripts/demo as a sysop runs it, in a directory of its own: the script
// and scripts/deps copied there, build-demo/bin holding this build's
// programs, and in place of scripts/build a stand-in that only notes it was
// asked (the programs are built already), so a test runs the demo's own
// lines without building and without touching the repository's build-demo/.
#pragma once

#include <string>

namespace e2e {

class DemoScript {
 public:
  DemoScript();
  ~DemoScript();
  DemoScript(const DemoScript&) = delete;
  DemoScript& operator=(const DemoScript&) = delete;
  // The directory standing for the repository's top.
  const std::string& Top() const { return top_; }
  std::string Script() const { return top_ + "/scripts/demo"; }
  // The telnet demo's tree and the local demo's.
  std::string TelnetTree() const { return top_ + "/build-demo/demo/telnet"; }
  std::string LocalTree() const { return top_ + "/build-demo/demo/bbs"; }
  // Whether the demo asked for its build.
  bool BuildAsked() const;

 private:
  std::string top_;
};

}  // namespace e2e
