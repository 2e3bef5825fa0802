#include "core/call_facts.h"

namespace qova::rt {

CallFacts door;

}  // namespace qova::rt
