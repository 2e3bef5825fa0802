/*
 * Compresses a string in one call, into a buffer sized for the worst case.
 */
#include "support/zlib_stream.h"

#include <zlib.h>

#include <stdexcept>

namespace testsupport {

std::string ZlibCompressed(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                text.size(), 9) != Z_OK)
    throw std::runtime_error("zlib compress2 failed");
  // compress2 has set size to the bytes written, so the unused tail goes.
  out.resize(size);
  return out;
}

}  // namespace testsupport
