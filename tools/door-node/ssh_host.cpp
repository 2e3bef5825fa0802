/*
 * Loads the tree's SSH host key into a libssh bind object, generating and storing the key when its
 * file does not exist. LoadSshHost checks the file's type, owner and mode before it imports the
 * key, and a freshly made file goes through the same checks. HostKeyFingerprint reads the file
 * again on its own, so it has a result only once the key exists, and an empty string otherwise.
 */
#include "door-node/ssh_host.h"

#include <libssh/libssh.h>
#include <libssh/server.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace doornode {

namespace {

bool MakeHostKey(const std::string& path, std::string* problem) {
  ssh_key key = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
    *problem = "cannot make an Ed25519 host key";
    return false;
  }
  // Written under another name with no one else's access from the start,
  // then put in place whole.
  const std::string fresh = path + ".new";
  ::unlink(fresh.c_str());
  // The umask belongs to the whole process, so it is put back right after the export.
  const mode_t old = ::umask(077);
  const int rc = ssh_pki_export_privkey_file(key, nullptr, nullptr, nullptr, fresh.c_str());
  ::umask(old);
  ssh_key_free(key);
  if (rc != SSH_OK || ::chmod(fresh.c_str(), 0600) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
    *problem = "cannot write the host key " + path;
    ::unlink(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string HostKeyFile(const std::string& treeRoot) { return treeRoot + "/ssh_host_ed25519_key"; }

void* LoadSshHost(const std::string& treeRoot, std::string* problem) {
  const std::string path = HostKeyFile(treeRoot);
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is refused below even when it leads to a
  // good key. Only ENOENT leads to a new key; after any other error an existing key must not be
  // replaced.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *problem = "cannot look at the host key " + path + ": " + std::strerror(errno);
      return nullptr;
    }
    if (!MakeHostKey(path, problem)) return nullptr;
    ::lstat(path.c_str(), &st);
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    *problem = "the host key " + path + " is not a file of door-node's user";
    return nullptr;
  }
  // Any bit for group or others refuses the key: 0640 & 077 is 040, while 0600 & 077 is 0.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *problem = "the host key " + path + " may be read by others (mode " + mode + "): make it 0600";
    return nullptr;
  }
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
    *problem = "cannot read the host key " + path;
    return nullptr;
  }
  ssh_bind bind = ssh_bind_new();
  if (bind == nullptr || ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
    *problem = "cannot use the host key " + path;
    if (bind != nullptr) ssh_bind_free(bind);
    ssh_key_free(key);
    return nullptr;
  }
  // The key is not freed on this path, as the bind holds it from here on.
  return bind;
}

std::string HostKeyFingerprint(const std::string& treeRoot) {
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_file(HostKeyFile(treeRoot).c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) return "";
  unsigned char* hash = nullptr;
  std::size_t len = 0;
  std::string text;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) == SSH_OK) {
    char* hex = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
    if (hex != nullptr) text = hex;
    ssh_string_free_char(hex);
    ssh_clean_pubkey_hash(&hash);
  }
  ssh_key_free(key);
  return text;
}

}  // namespace doornode
