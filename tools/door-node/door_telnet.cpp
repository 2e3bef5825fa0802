#include "door-node/door_telnet.h"

#include "door-node/telnet_bytes.h"

namespace doornode {

namespace {

constexpr uint8_t kTtype = 24, kNaws = 31, kIs = 0, kSend = 1;

std::string Byte(uint8_t b) { return std::string(1, static_cast<char>(b)); }

// A 16-bit NAWS number, its 255s doubled.
std::string Naws16(int value) {
  std::string out;
  for (uint8_t b : {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}) {
    out += Byte(b);
    if (b == telnet::kIac) out += Byte(b);
  }
  return out;
}

int Clamp(int v) { return v < 0 ? 0 : v > 0xffff ? 0xffff : v; }

}  // namespace

DoorTelnet::DoorTelnet(std::string_view terminal, int cols, int rows) : cols_(Clamp(cols)), rows_(Clamp(rows)) {
  for (unsigned char c : terminal)
    if (c > 32 && c < 127 && terminal_.size() < kMaxTerminal) terminal_ += static_cast<char>(c);
}

std::string DoorTelnet::Opening() const {
  std::string out;
  if (!terminal_.empty()) out += telnet::Command(telnet::kWill, kTtype);
  if (cols_ > 0 && rows_ > 0) {
    out += telnet::Command(telnet::kWill, kNaws);
    out += Byte(telnet::kIac) + Byte(telnet::kSb) + Byte(kNaws) + Naws16(cols_) + Naws16(rows_) + Byte(telnet::kIac) +
           Byte(telnet::kSe);
  }
  return out;
}

std::string DoorTelnet::FromCaller(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out += c;
    if (static_cast<uint8_t>(c) == telnet::kIac) out += c;
  }
  return out;
}

std::string DoorTelnet::WindowSize(int cols, int rows) {
  cols = Clamp(cols);
  rows = Clamp(rows);
  if (cols == 0 || rows == 0) return "";
  const bool first = cols_ == 0 || rows_ == 0;
  cols_ = cols;
  rows_ = rows;
  return (first ? telnet::Command(telnet::kWill, kNaws) : "") + Byte(telnet::kIac) + Byte(telnet::kSb) + Byte(kNaws) +
         Naws16(cols) + Naws16(rows) + Byte(telnet::kIac) + Byte(telnet::kSe);
}

void DoorTelnet::Negotiate(uint8_t command, uint8_t option, std::string* reply) {
  if (command == telnet::kDo || command == telnet::kDont) {
    if (answeredDo_[option]) return;
    answeredDo_[option] = true;
    // TTYPE and NAWS were offered in the opening when there is something to
    // tell; the door's DO for them then needs no answer.
    const bool offered = (option == kTtype && !terminal_.empty()) || (option == kNaws && cols_ > 0 && rows_ > 0);
    if (command == telnet::kDo && !offered) *reply += telnet::Command(telnet::kWont, option);
    return;
  }
  if (answeredWill_[option]) return;
  answeredWill_[option] = true;
  const bool wanted = option == telnet::kEcho || option == telnet::kSga || option == telnet::kBinary;
  if (command == telnet::kWill) *reply += telnet::Command(wanted ? telnet::kDo : telnet::kDont, option);
}

void DoorTelnet::Keep(char ch) {
  if (sub_.size() < kMaxSub) sub_ += ch;
  else subTooLong_ = true;
}

void DoorTelnet::Subnegotiation(std::string* reply) {
  if (!subTooLong_ && sub_.size() >= 2 && static_cast<uint8_t>(sub_[0]) == kTtype && static_cast<uint8_t>(sub_[1]) == kSend &&
      !terminal_.empty()) {
    *reply += Byte(telnet::kIac) + Byte(telnet::kSb) + Byte(kTtype) + Byte(kIs) + terminal_ + Byte(telnet::kIac) +
              Byte(telnet::kSe);
  }
  sub_.clear();
}

std::string DoorTelnet::FromDoor(std::string_view bytes, std::string* reply) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::kData:
        if (b == telnet::kIac) state_ = State::kIac;
        else out += ch;
        break;
      case State::kIac:
        state_ = State::kData;
        if (b == telnet::kIac) out += ch;
        else if (b >= telnet::kWill) command_ = b, state_ = State::kOption;
        else if (b == telnet::kSb) sub_.clear(), subTooLong_ = false, state_ = State::kSub;
        break;
      case State::kOption:
        Negotiate(command_, b, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == telnet::kIac) state_ = State::kSubIac;
        else Keep(ch);
        break;
      case State::kSubIac:
        if (b == telnet::kSe) {
          Subnegotiation(reply);
          state_ = State::kData;
        } else {
          if (b == telnet::kIac) Keep(ch);
          state_ = State::kSub;
        }
        break;
    }
  }
  return out;
}

}  // namespace doornode
