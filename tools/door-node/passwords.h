// Callers' passwords, kept only as libsodium's slow hash (Argon2id, with
// its own salt and costs in the text it makes), and checked against it.
// A password never goes into a file, a log line or a message.
#pragma once

#include <cstddef>
#include <string>

namespace doornode {

// The longest password taken (a longer one is refused, not cut).
inline constexpr std::size_t kMaxPassword = 64;

// libsodium ready; false when it cannot be.
bool StartPasswords();

// The hash of password ("" when it cannot be made).
std::string HashPassword(const std::string& password);

// Whether password is the one hash was made of (false for an empty hash).
bool PasswordIs(const std::string& hash, const std::string& password);

// A hash made or checked in a process of its own, so door-node's loop (and
// every other caller's login and door start) never waits the slow hash's
// time: the process writes its answer on a pipe and ends. fd -1 when no
// process could be started (the answer is then had at once, in answer).
struct PasswordWork {
  int fd = -1;
  std::string answer;
};
// The answer: "yes" or "no".
PasswordWork StartPasswordCheck(const std::string& hash, const std::string& password);
// The answer: the hash ("" when none could be made).
PasswordWork StartPasswordHash(const std::string& password);

// Whether the tree's users file has a record for the local caller name
// whose password is password (read afresh: for the SSH bridges).
bool PasswordMatches(const std::string& treeRoot, const std::string& name, const std::string& password);

// Whether the local caller name has a password in the tree's users file:
// such a name is had only with it (or a key), never as a guest's.
bool NameHasPassword(const std::string& treeRoot, const std::string& name);

}  // namespace doornode
