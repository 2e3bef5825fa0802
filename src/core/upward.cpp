/*
 * Keeps the single table of registered seams, created empty on first use.
 */
#include "core/upward.h"

namespace qova::rt {

UpwardSeams& Upward() {
  static UpwardSeams seams;
  return seams;
}

}  // namespace qova::rt
