// What door-node would do with its options (--check): the listeners, the
// tree and the door, the nodes and what each call gets, the callers'
// logins and the limits, one line each.
#pragma once

#include <string>

#include "door-node/options.h"

namespace doornode {

std::string PlanText(const Options& options);

}  // namespace doornode
