// What the door last told the sysop's seat about the call.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace sysop {
struct SeatState {
  bool offered = false;             // a seat is offered: its facts are kept current
  PString activity;                 // the node's activity text, as the door wrote it last
  uint16_t publishedMinutes = 0;    // minutes left in the facts given last
  bool stale = true;                // the facts changed since they were given
};
}  // namespace sysop

}  // namespace qova::rt
