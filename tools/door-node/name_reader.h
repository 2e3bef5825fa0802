// Reads the caller's name at connect, as a BBS login does, from the raw
// bytes of a telnet connection. Telnet commands are taken out (an option the
// BBS did not offer is refused, once), printable ASCII is echoed and kept up
// to kMaxNameLength, Backspace and Delete erase, and the line ends at CR
// (with the LF or NUL a telnet client sends after it) or LF. Everything after
// the line's end is left for the door, which gets a clean line: never part of
// a telnet command, never the rest of the login's line end.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

namespace doornode {

class NameReader {
 public:
  // Takes bytes as they arrived and returns how many of them belong to the
  // login; reply gets what to send back (echo, telnet refusals).
  std::size_t Feed(const uint8_t* bytes, std::size_t n, std::string* reply);
  // A CR ended the line and the byte after it has not arrived yet.
  bool AwaitingLineFeed() const { return state_ == State::kAfterCr; }
  // Gives up waiting for the LF or NUL after a CR.
  void EndLine();
  bool Done() const { return state_ == State::kDone; }
  // What the caller typed (printable ASCII only).
  const std::string& Typed() const { return typed_; }
  // Reads another line (the name given could not be used); a secret one (a
  // password) is not echoed, only its line end, and may be up to
  // kMaxSecretLength long.
  void Restart(bool secret = false);
  static constexpr std::size_t kMaxSecretLength = 64;

 private:
  enum class State { kText, kAfterCr, kIac, kOption, kSub, kSubIac, kDone };
  void TakeText(uint8_t b, std::string* reply);
  void TakeOption(uint8_t option, std::string* reply);

  State state_ = State::kText;
  uint8_t command_ = 0;   // WILL, WONT, DO or DONT waiting for its option byte
  bool echo_ = true;
  bool secret_ = false;      // the BBS offered to echo; a DONT ECHO stops it
  std::bitset<256> refusedWill_, refusedDo_;
  std::string typed_;
};

}  // namespace doornode
