// Reading the caller's end of a line as bytes arrive: the one read every
// caller of the tests and the benchmarks makes, whatever it then does with
// the bytes (keeps them, hands them to a telnet parser, times them).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace e2e {

// Waits up to ms for bytes on fd and reads what has arrived, at most n
// bytes in one read (a read a signal interrupts is made again): how many
// came, 0 when none came in time, -1 once the other end has closed or
// reset the line.
ssize_t ReadArrived(int fd, int ms, char* buf, std::size_t n);

}  // namespace e2e
