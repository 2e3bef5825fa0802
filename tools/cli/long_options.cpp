#include "cli/long_options.h"

#include "cli/number_option.h"

namespace cli {

std::string LongOptionName(const option* table, int val) {
  for (const option* o = table; o->name != nullptr; ++o)
    if (o->val == val) return std::string("--") + o->name;
  return "?";
}

void ThrowGetoptError(const option* table, int c, char** argv) {
  if (c == ':') throw OptionError(LongOptionName(table, optopt) + " needs a value");
  // optopt holds a long option's value when it was given a value it takes
  // none of, a letter for an unknown short option, 0 for an unknown long one.
  std::string known = optopt != 0 ? LongOptionName(table, optopt) : "?";
  if (known != "?") throw OptionError(known + " takes no value");
  if (optopt != 0) throw OptionError(std::string("unknown option -") + static_cast<char>(optopt));
  throw OptionError(std::string("unknown option ") + argv[optind - 1]);
}

}  // namespace cli
