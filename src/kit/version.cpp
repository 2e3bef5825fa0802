// The kit's version, as its header states it.
#include "qova/version.h"

namespace qova {

std::string Version() {
  return std::to_string(QOVA_VERSION_MAJOR) + "." + std::to_string(QOVA_VERSION_MINOR) + "." +
         std::to_string(QOVA_VERSION_PATCH);
}

}  // namespace qova
