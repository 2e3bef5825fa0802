// The sysop status line on rows 24 and 25 of the local screen, and its ten pages.
#pragma once

#include <cstdint>

#include "core/upward.h"

namespace qova::rt {

// n 1..10 selects page n (drawn unless shown); n + 10 draws it in any case.
void ShowStatusPage(uint8_t n);
// Refreshes page 1's minutes and chat marker and page 4's clock.
void RefreshStatusFields();
// Ticks from tick `now` until RefreshStatusFields redraws by the clock alone
// (page 4's clock, once a minute); kNoTickDue on the other pages, whose
// fields change only with what the door or the watchdogs do.
uint32_t TicksUntilStatusClock(uint32_t now);
// The caller's age in years from the birth date.
int CallerAge();
// The page shown: exitInfo.statusLine (10 = none).
uint8_t StatusPage();
// The status line's colour from CONFIG.RA: foreground + 16 x background.
uint8_t StatusColour();
// A fresh door: no field drawn yet.
void ResetStatusLine();

// The status pages as the poll and the screen restore see them.
class DoorStatusPages : public StatusPages {
 public:
  void Show(uint8_t n) override;
};

}  // namespace qova::rt
