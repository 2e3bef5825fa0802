// What an rlogin caller sends: the start of the connection (client user,
// server user, terminal type and speed, each ended by a NUL after a first
// NUL) and, once the server has asked for it, the window size in-band (two
// bytes 255, two 's', then rows, columns, width and height in pixels, each
// 16 bits, network order). Every byte is the caller's: each string is
// bounded and checked where it lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace doornode {

struct RloginStart {
  std::string clientUser, serverUser, terminal;
  int speed = 0;
};

class RloginHandshake {
 public:
  // The longest of each string; a longer one ends the handshake as bad.
  static constexpr std::size_t kMaxField = 64;
  enum class Result { kMore, kDone, kBad };

  // Takes bytes as they arrived; used gets how many belong to the
  // handshake (the rest is the caller's typing).
  Result Feed(std::string_view bytes, std::size_t* used);
  const RloginStart& Start() const { return start_; }

 private:
  int field_ = -1;  // -1: the first NUL awaited; 0..2 the strings
  std::string fields_[3];
  RloginStart start_;
};

// A server user of the form "[TAG]name": a caller name from the board TAG.
// Without a leading "[" the whole text is the name and tag is empty; false
// when the brackets are there but not a tag of 1 to maxTag letters or digits
// followed by a name.
bool SplitTaggedName(std::string_view user, std::size_t maxTag, std::string* tag, std::string* name);

// The caller's bytes after the handshake, with the window sizes taken out.
class RloginInput {
 public:
  // The caller's typing in bytes; a window size completed here is noted.
  std::string Feed(std::string_view bytes);
  // A window size arrived since the last look: cols and rows get it.
  bool TakeWindow(int* cols, int* rows);

 private:
  std::string held_;  // the start of a possible window-size message
  bool fresh_ = false;
  int cols_ = 0, rows_ = 0;
};

}  // namespace doornode
