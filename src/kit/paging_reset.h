// The pages of a call: forgotten when a door starts.
#pragma once

namespace qova::rt::kit {

void ForgetPages();

}  // namespace qova::rt::kit
