// door-node's side of a bridged call's line to the door: a caller who came
// over SSH or rlogin reaches the door on a socket pair that speaks telnet,
// door-node being the telnet client. Telnet is what lets the caller's
// terminal type and window size reach the door the way a telnet caller's
// do (TTYPE and NAWS, which the door asks for and keeps), and window
// changes later as fresh NAWS; a raw line has no room for either.
//
// The door's bytes are hostile to this side as any line's are: every
// command is taken out, a subnegotiation is bounded, and what the door
// asks is answered only for TTYPE, NAWS and the options the door offers
// (ECHO, SGA, BINARY), each once.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace doornode {

class DoorTelnet {
 public:
  // The longest terminal type told to the door (longer ones are cut).
  static constexpr std::size_t kMaxTerminal = 40;
  // The longest subnegotiation from the door that is looked at; a longer
  // one is dropped whole.
  static constexpr std::size_t kMaxSub = 64;

  // terminal: the caller's type (printable ASCII kept, cut at kMaxTerminal;
  // empty: none told); cols and rows 0 when unknown.
  DoorTelnet(std::string_view terminal, int cols, int rows);

  // The terminal type as it is told.
  const std::string& Terminal() const { return terminal_; }
  // What goes to the door before anything else: WILL TTYPE, WILL NAWS (when
  // known) and the size.
  std::string Opening() const;
  // The caller's bytes as the door's line carries them (255 doubled).
  static std::string FromCaller(std::string_view bytes);
  // The caller's window changed: its NAWS for the door ("" when unknown).
  std::string WindowSize(int cols, int rows);
  // The door's line bytes: what the caller gets, and in reply what goes
  // back to the door (answers to its negotiations).
  std::string FromDoor(std::string_view bytes, std::string* reply);

 private:
  enum class State { kData, kIac, kOption, kSub, kSubIac };
  void Negotiate(uint8_t command, uint8_t option, std::string* reply);
  void Keep(char ch);
  void Subnegotiation(std::string* reply);

  std::string terminal_;
  int cols_, rows_;
  State state_ = State::kData;
  uint8_t command_ = 0;
  std::string sub_;
  bool subTooLong_ = false;
  std::bitset<256> answeredDo_, answeredWill_;
};

}  // namespace doornode
