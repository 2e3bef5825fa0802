/*
 * Decides whether a caller's SSH key is listed in the file named after the caller. KeyAuthorized
 * checks the name and compares key by key, and ReadKeysFile supplies the text. A file that cannot
 * be used gives empty text, so no key matches.
 */
#include "door-node/authorized_keys.h"

#include <fcntl.h>
#include <libssh/libssh.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace doornode {

namespace {

std::string ReadKeysFile(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps open from
  // hanging on a FIFO before fstat can reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "";
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
    text.resize(kMaxKeysFile);
    const ssize_t n = ::read(fd, text.data(), text.size());
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(fd);
  return text;
}

}  // namespace

std::string AuthorizedKeysDir(const std::string& treeRoot) { return treeRoot + "/authorized_keys"; }

bool KeyAuthorized(const std::string& treeRoot, const std::string& name, ssh_key_struct* key) {
  if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos) return false;
  std::istringstream lines(ReadKeysFile(AuthorizedKeysDir(treeRoot) + "/" + name));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string type, base64;
    if (!(words >> type >> base64) || type[0] == '#') continue;
    const ssh_keytypes_e kind = ssh_key_type_from_name(type.c_str());
    if (kind == SSH_KEYTYPE_UNKNOWN) continue;
    ssh_key listed = nullptr;
    // A line that fails to import is skipped, so later keys still count.
    if (ssh_pki_import_pubkey_base64(base64.c_str(), kind, &listed) != SSH_OK) continue;
    const bool same = ssh_key_cmp(listed, key, SSH_KEY_CMP_PUBLIC) == 0;
    ssh_key_free(listed);
    if (same) return true;
  }
  return false;
}

}  // namespace doornode
