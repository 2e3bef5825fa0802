// What one TestBbs holds: its directory, the fake host, the BBS tree and
// the call it was made for. The test host's own files share it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/fake/fake_host.h"
#include "qova/test.h"
#include "ra-files/bbstree.h"

namespace qova::test {

struct TestBbs::Parts {
  Parts(const std::filesystem::path& dir, const CallSetup& setup) : root(dir), host(dir.string()), call(setup) {}
  std::filesystem::path root;
  rt::platform::FakeHost host;
  rt::bbstree::Tree tree;
  CallSetup call;
};

}  // namespace qova::test
