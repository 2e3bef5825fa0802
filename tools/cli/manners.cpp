/*
 * Formats the version line for the caller to print, while usage errors go straight to standard
 * error.
 */
#include "cli/manners.h"

#include <iostream>

#include "qova/version.h"

namespace cli {

std::string VersionText(std::string_view tool) {
  return std::string(tool) + " (qova) " + qova::Version() + "\n";
}

int UsageError(std::string_view tool, std::string_view problem) {
  std::cerr << tool << ": " << problem << "\n"
            << "Try '" << tool << " --help'.\n";
  return 2;
}

}  // namespace cli
