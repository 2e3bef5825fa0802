#include "door-node/name_reader.h"

#include "door-node/caller_name.h"
#include "door-node/telnet_bytes.h"

namespace doornode {

using namespace telnet;

std::size_t NameReader::Feed(const uint8_t* bytes, std::size_t n, std::string* reply) {
  std::size_t i = 0;
  for (; i < n && state_ != State::kDone; ++i) {
    uint8_t b = bytes[i];
    switch (state_) {
      case State::kText: TakeText(b, reply); break;
      case State::kAfterCr:
        state_ = State::kDone;
        if (b != '\n' && b != 0) return i;  // not part of the line's end: the door's
        break;
      case State::kIac:
        if (b >= kWill && b <= kDont) {
          command_ = b;
          state_ = State::kOption;
        } else {
          state_ = b == kSb ? State::kSub : State::kText;  // IAC IAC (byte 255) is not printable: dropped
        }
        break;
      case State::kOption:
        TakeOption(b, reply);
        state_ = State::kText;
        break;
      case State::kSub: if (b == kIac) state_ = State::kSubIac; break;
      case State::kSubIac: state_ = b == kSe ? State::kText : State::kSub; break;
      case State::kDone: break;
    }
  }
  return i;
}

void NameReader::TakeText(uint8_t b, std::string* reply) {
  if (b == kIac) {
    state_ = State::kIac;
  } else if (b == '\r' || b == '\n') {
    if (echo_) *reply += "\r\n";
    state_ = b == '\r' ? State::kAfterCr : State::kDone;
  } else if (b == '\b' || b == 127) {
    if (typed_.empty()) return;
    typed_.pop_back();
    if (echo_ && !secret_) *reply += "\b \b";
  } else if (b >= 32 && b <= 126 && typed_.size() < (secret_ ? kMaxSecretLength : kMaxNameLength)) {
    typed_ += static_cast<char>(b);
    if (echo_ && !secret_) *reply += static_cast<char>(b);
  }
}

// The caller's answers to the BBS's offer (ECHO, SGA, BINARY) need no
// reply; any other option the caller asks for is refused once, so a caller
// who keeps asking gets no more than one answer per option.
void NameReader::TakeOption(uint8_t option, std::string* reply) {
  const bool offered = option == kEcho || option == kSga || option == kBinary;
  if (option == kEcho && (command_ == kDo || command_ == kDont)) echo_ = command_ == kDo;
  if (command_ == kWill && !offered && !refusedWill_[option]) {
    refusedWill_[option] = true;
    *reply += Command(kDont, option);
  } else if (command_ == kDo && !offered && !refusedDo_[option]) {
    refusedDo_[option] = true;
    *reply += Command(kWont, option);
  }
}

void NameReader::EndLine() {
  if (state_ == State::kAfterCr) state_ = State::kDone;
}

void NameReader::Restart(bool secret) {
  typed_.clear();
  state_ = State::kText;
  secret_ = secret;
}

}  // namespace doornode
