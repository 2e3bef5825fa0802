#include "door-node/passwords.h"

#include <sodium.h>

#include "door-node/user_file.h"

namespace doornode {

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

std::string HashOf(const std::string& treeRoot, const std::string& name) {
  UserFile users(UserFile::PathIn(treeRoot));
  std::string problem;
  users.Load(&problem);
  const auto record = users.Find("", name);
  return record ? record->hash : "";
}

}  // namespace

bool PasswordMatches(const std::string& treeRoot, const std::string& name, const std::string& password) {
  return PasswordIs(HashOf(treeRoot, name), password);
}

bool NameHasPassword(const std::string& treeRoot, const std::string& name) { return !HashOf(treeRoot, name).empty(); }

}  // namespace doornode
