// Not built yet: the fake host lands with the host layer.
#include "platform/fake/fake_host.h"
