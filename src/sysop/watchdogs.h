// Time, inactivity and carrier watchdogs.
#pragma once

#include <cstdint>

void CountTicks();
void RunWatchdogs();
void AdjustTime(int16_t n);
void SetChargingSuspended(bool on);
void FlushKeys();
// The key poll's inactivity check (after the keyboards were read).
void CheckInactivity();
// Default hooks.
void WarnTimeLeft(uint16_t minutesLeft);
bool WarnInactivity(uint16_t minutesIdle);
