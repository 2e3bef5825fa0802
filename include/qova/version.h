// The kit's version: the numbers a door can test at compile time, and the
// text the kit's programs print for --version.
#pragma once

#include <string>

// The version of the kit this header belongs to.
#define QOVA_VERSION_MAJOR 3
#define QOVA_VERSION_MINOR 0
#define QOVA_VERSION_PATCH 0

namespace qova {

// The version of the kit the door was linked with, as "MAJOR.MINOR.PATCH".
std::string Version();

}  // namespace qova
