/*
 * Makes and checks password hashes with libsodium, either directly or in a forked child that sends
 * its answer back through a pipe. StartPasswords comes first, since it initialises the library.
 * The two Start functions hand the direct ones to StartWork as a job, while PasswordMatches and
 * NameHasPassword load the users file on each call and work in place.
 */
#include "door-node/passwords.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <functional>

#include "door-node/user_file.h"

namespace doornode {

// sodium_init gives 1 when the library is already initialised, so a repeated call succeeds too.
bool StartPasswords() { return sodium_init() >= 0; }

std::string HashPassword(const std::string& password) {
  if (password.size() > kMaxPassword) return "";
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return "";
  return out;
}

bool PasswordIs(const std::string& hash, const std::string& password) {
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES || password.size() > kMaxPassword) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

namespace {

// Whoever gets an fd from here has to read it to end-of-file, close it and reap the child, which
// is not waited for.
PasswordWork StartWork(const std::function<std::string()>& work) {
  PasswordWork w;
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    w.answer = work();
    return w;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only the answer's pipe stays open: no caller's connection is held here.
    if (::dup2(pipe[1], 3) != 3) _exit(1);
    ::close_range(4, ~0U, 0);
    const std::string answer = work();
    // A write may take only part of the answer; an empty answer writes nothing, so the reader
    // meets end-of-file at once.
    for (std::size_t done = 0; done < answer.size();) {
      const ssize_t n = ::write(3, answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // _exit skips the exit handlers and buffered output inherited from the parent, which would
    // otherwise run or be flushed twice.
    _exit(0);
  }
  ::close(pipe[1]);
  if (pid < 0) {
    ::close(pipe[0]);
    w.answer = work();
    return w;
  }
  w.fd = pipe[0];
  return w;
}

std::string HashOf(const std::string& treeRoot, const std::string& name) {
  UserFile users(UserFile::PathIn(treeRoot));
  std::string problem;
  users.Load(&problem);
  const auto record = users.Find("", name);
  return record ? record->hash : "";
}

}  // namespace

PasswordWork StartPasswordCheck(const std::string& hash, const std::string& password) {
  return StartWork([hash, password] { return std::string(PasswordIs(hash, password) ? "yes" : "no"); });
}

PasswordWork StartPasswordHash(const std::string& password) {
  return StartWork([password] { return HashPassword(password); });
}

bool PasswordMatches(const std::string& treeRoot, const std::string& name, const std::string& password) {
  return PasswordIs(HashOf(treeRoot, name), password);
}

bool NameHasPassword(const std::string& treeRoot, const std::string& name) { return !HashOf(treeRoot, name).empty(); }

}  // namespace doornode
