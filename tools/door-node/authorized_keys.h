// The public keys an SSH caller may log in with: the lines of the file
// authorized_keys/NAME in the tree ("TYPE BASE64 [COMMENT]", as ssh-keygen
// writes them; blank lines and "#" lines skipped). The file is another
// local user's to plant only if the tree is: it is read only as a regular
// file of door-node's user, at most kMaxKeysFile bytes of it.
#pragma once

#include <cstddef>
#include <string>

struct ssh_key_struct;

namespace doornode {

inline constexpr std::size_t kMaxKeysFile = 64 * 1024;

// The directory of the keys files in the tree.
std::string AuthorizedKeysDir(const std::string& treeRoot);

// Whether key is one of name's keys. A name that cannot be a file's
// ("/" in it, or "." first) has none.
bool KeyAuthorized(const std::string& treeRoot, const std::string& name, ssh_key_struct* key);

}  // namespace doornode
