// A local user of its own for a test that needs another user than the one
// it runs as (a tree planted by someone else): made with useradd when the
// test runs as root, removed again with userdel on destruction.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace e2e {

class ThrowawayUser {
 public:
  ThrowawayUser();
  ~ThrowawayUser();
  ThrowawayUser(const ThrowawayUser&) = delete;
  ThrowawayUser& operator=(const ThrowawayUser&) = delete;
  // Whether the user exists; else why not (not root, useradd failed).
  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }
  uid_t Uid() const { return uid_; }
  // Runs act in a child process as this user (its group, no others); true
  // when act returned true there.
  bool Does(const std::function<bool()>& act) const;

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool made_ = false;
  std::string why_;
};

}  // namespace e2e
