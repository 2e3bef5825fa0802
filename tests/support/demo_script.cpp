#include "support/demo_script.h"

#include <sys/stat.h>

#include <filesystem>

#include "ra-files/bbstree.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace e2e {

namespace fs = std::filesystem;

DemoScript::DemoScript() : top_(FreshDir("demo-script")) {
  fs::create_directories(top_ + "/scripts");
  for (const char* script : {"demo", "deps"})
    fs::copy_file(std::string(DOOR_SOURCE_DIR) + "/scripts/" + script, top_ + "/scripts/" + script);
  bbstree::WriteText(top_ + "/scripts/build", "#!/bin/sh\necho \"$@\" >>\"$(dirname \"$0\")/../build-asked\"\n");
  ::chmod((top_ + "/scripts/build").c_str(), 0755);
  fs::create_directories(top_ + "/build-demo/bin");
  for (const char* program : {"rumour", "door-node", "door-sysop", "ra-files"})
    fs::create_symlink(BinDir() + "/" + program, top_ + "/build-demo/bin/" + program);
  // The web page's files, as the build puts them beside bin/.
  fs::create_directories(top_ + "/build-demo/share/door-node");
  fs::create_symlink(fs::path(BinDir() + "/../share/door-node/web").lexically_normal(),
                     top_ + "/build-demo/share/door-node/web");
}

DemoScript::~DemoScript() {
  std::error_code ec;
  fs::remove_all(top_, ec);
}

bool DemoScript::BuildAsked() const { return fs::exists(top_ + "/build-asked"); }

}  // namespace e2e
