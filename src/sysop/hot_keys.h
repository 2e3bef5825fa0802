// The sysop's hot keys: a handler per extended key of the local keyboard.
// The key poll reaches the table as its HotKeys (core/upward.h).
//
// It calls the registered CommandRunner (core/upward.h) for the shell key
// and the sysop's command keys; that must hand the call back with the
// caller's line and record as they were before.
#pragma once

#include <cstdint>
#include <functional>

#include "core/upward.h"

namespace qova::rt {

using SysopKeyHandler = std::function<void()>;

// Empties the hot-key table and installs the sysop handlers (Alt-C the chat,
// unless the door turned it off).
void InstallSysopHotKeys();
// The body of the Alt-F1 .. Alt-F10 handlers (k = 1..10).
void RunSysopCommand(int k);
// Puts handler on key code (below kHotKeyCount; an empty handler: none).
void SetHotKey(uint8_t code, SysopKeyHandler handler);
// The handler on key code (empty: none).
const SysopKeyHandler& HotKey(uint8_t code);
// A fresh door: no handler on any key, the line noise not seeded.
void ResetHotKeys();

// The table as the key poll sees it.
class SysopHotKeys : public HotKeys {
 public:
  bool Handles(uint8_t k) const override;
  void Run(uint8_t k) override;
};

}  // namespace qova::rt
