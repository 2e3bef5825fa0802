#include "support/throwaway_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/e2e_door.h"

namespace e2e {
namespace {

// useradd and userdel lock the user database: another test making its
// user at the same moment makes them fail for a while (exit 10 and 1).
int RunRetrying(const std::vector<std::string>& argv, int okCode = 0) {
  int code = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    code = RunProgram(argv);
    if (code == okCode || code == 127) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return code;
}

std::atomic<int> g_count{0};

}  // namespace

ThrowawayUser::ThrowawayUser() {
  if (::geteuid() != 0) {
    why_ = "not root: no other user can be made for this test";
    return;
  }
  name_ = "qtest" + std::to_string(::getpid()) + "x" + std::to_string(g_count++);
  const int code = RunRetrying({"/usr/sbin/useradd", "--system", "--no-create-home", "--user-group", "--shell",
                                "/usr/sbin/nologin", name_});
  if (code != 0) {
    why_ = "useradd " + name_ + " failed with " + std::to_string(code);
    return;
  }
  const passwd* pw = ::getpwnam(name_.c_str());
  if (!pw) {
    why_ = "useradd made " + name_ + " but it cannot be found";
    RunRetrying({"/usr/sbin/userdel", name_});
    return;
  }
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  made_ = true;
}

ThrowawayUser::~ThrowawayUser() {
  if (made_) RunRetrying({"/usr/sbin/userdel", name_});
}

bool ThrowawayUser::BecomeInChild() const {
  return made_ && ::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0;
}

bool ThrowawayUser::Does(const std::function<bool()>& act) const {
  if (!made_) return false;
  const pid_t pid = ::fork();
  if (pid == 0) _exit(BecomeInChild() && act() ? 0 : 1);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace e2e
