/*
 * Makes a system account through useradd and lets a callback act under its ids in a forked child.
 * made_ is set last, once the ids are known; without it neither Does nor the destructor does
 * anything.
 */
#include "support/throwaway_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "support/e2e_door.h"

namespace e2e {

namespace {

constexpr const char* kUserAdd = "/usr/sbin/useradd";
constexpr const char* kUserDel = "/usr/sbin/userdel";

}  // namespace

ThrowawayUser::ThrowawayUser() {
  if (::geteuid() != 0) {
    why_ = "the test runs as uid " + std::to_string(::geteuid()) + ", not root: it cannot make another user";
    return;
  }
  std::random_device rd;
  name_ = "qovat" + std::to_string(rd() % 100000000u);
  // Tests running at the same time make users too; useradd then finds
  // /etc/passwd locked and is tried again.
  int code = -1;
  for (int attempt = 0; attempt < 50 && code != 0; ++attempt) {
    code = RunProgram({kUserAdd, "-M", "-N", "-s", "/usr/sbin/nologin", name_});
    if (code == 9) break;  // the name is taken
    if (code != 0) ::usleep(100000);
  }
  const passwd* pw = code == 0 ? ::getpwnam(name_.c_str()) : nullptr;
  if (pw == nullptr) {
    why_ = "useradd " + name_ + " failed (exit code " + std::to_string(code) + ")";
    return;
  }
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  made_ = true;
}

ThrowawayUser::~ThrowawayUser() {
  if (!made_) return;
  // Up to 50 tries, 100 ms apart, give other users of the password file about five seconds to
  // finish.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (RunProgram({kUserDel, name_}) == 0) return;
    ::usleep(100000);
  }
}

bool ThrowawayUser::Does(const std::function<bool()>& act) const {
  if (!made_) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The groups go first: after setuid the child has no right to change them.
    const bool as = ::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0;
    // _exit keeps the child from running the test program's exit handlers or flushing its copied
    // output buffers.
    _exit(as && act() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace e2e
