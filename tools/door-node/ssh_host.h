// door-node's SSH host key: an Ed25519 key made at the first start with an
// SSH listener, kept in the tree (mode 0600) so callers' clients know the
// server again at every later start.
#pragma once

#include <string>

namespace doornode {

// The key's file in the tree.
std::string HostKeyFile(const std::string& treeRoot);

// The SSH side's key holder (an ssh_bind) with the tree's host key, made
// first when missing; nullptr with problem set when it cannot be had (a key
// others may read is refused, not used).
void* LoadSshHost(const std::string& treeRoot, std::string* problem);

// The SHA-256 fingerprint of the host key, as ssh shows it ("SHA256:...").
std::string HostKeyFingerprint(const std::string& treeRoot);

}  // namespace doornode
