// Not built yet: the seams of this module do nothing until it lands.
#include "comm/screen_services.h"


void DetectMultitasker() {}
void ReleaseTimeSlice() {}
void DelayPolling(uint16_t) {}
std::unique_ptr<ScreenSave> SaveScreen(uint8_t, uint8_t, uint8_t, uint8_t) { return std::make_unique<ScreenSave>(); }
void RestoreScreen(std::unique_ptr<ScreenSave>) {}
