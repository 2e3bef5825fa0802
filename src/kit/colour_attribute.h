// The colour the door writes in next, as one PC attribute byte (foreground
// in bits 0-3, background in bits 4-6, blink in bit 7): the widgets keep the
// door's colour and put it back when they are done.
#pragma once

#include <cstdint>
#include <exception>

namespace qova::rt {

namespace kit {

uint8_t CurrentAttribute();
// Sets foreground and background at once: one colour change to the caller.
void SetAttribute(uint8_t attr);
inline uint8_t Attribute(int foreground, int background) {
  return static_cast<uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
}

// Puts the colour back as it was on the way out of a widget; not while the
// call is ending (the kit's end passes through), when nothing may be sent.
class KeepAttribute {
 public:
  KeepAttribute() : saved_(CurrentAttribute()), unwinding_(std::uncaught_exceptions()) {}
  ~KeepAttribute() {
    if (std::uncaught_exceptions() == unwinding_) SetAttribute(saved_);
  }
  KeepAttribute(const KeepAttribute&) = delete;
  KeepAttribute& operator=(const KeepAttribute&) = delete;

 private:
  uint8_t saved_;
  int unwinding_;
};

}  // namespace kit

}  // namespace qova::rt
