#include "door-node/config_file.h"

#include <ini.h>

#include <cstring>

#include "cli/number_option.h"
#include "door-node/options.h"

namespace doornode {

namespace {

struct Reading {
  std::vector<std::string> args;
  std::string problem;  // the first bad line's, without its place
};

bool IsYes(const std::string& v) { return v == "yes" || v == "true" || v == "on" || v == "1"; }
bool IsNo(const std::string& v) { return v == "no" || v == "false" || v == "off" || v == "0"; }

int OnSetting(void* user, const char* section, const char* name, const char* value) {
  Reading& r = *static_cast<Reading*>(user);
  if (std::strcmp(section, "door-node") != 0) {
    r.problem = std::string("the section [") + section + "] is not door-node's";
    return 0;
  }
  const std::string key = name, v = value;
  const OptionKind kind = OptionKindOf(key);
  if (kind == OptionKind::kNone) {
    r.problem = "\"" + key + "\" is not a door-node option";
    return 0;
  }
  std::vector<std::string> args;
  if (kind == OptionKind::kFlag) {
    if (IsNo(v)) return 1;
    if (!IsYes(v)) {
      r.problem = key + ": \"" + v + "\" is not yes or no";
      return 0;
    }
    args = {"--" + key};
  } else {
    args = {"--" + key, v};
  }
  // Each setting is checked as its line is read, so an error names its line.
  std::vector<std::string> argv{"door-node"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  try {
    ParseOptions(static_cast<int>(argv.size()), raw.data());
  } catch (const cli::OptionError& e) {
    r.problem = e.what();
    return 0;
  }
  r.args.insert(r.args.end(), args.begin(), args.end());
  return 1;
}

}  // namespace

std::vector<std::string> ConfigArguments(const std::string& path) {
  Reading r;
  const int line = ::ini_parse(path.c_str(), OnSetting, &r);
  if (line < 0) throw cli::OptionError(path + ": cannot be read");
  if (line > 0) throw cli::OptionError(path + ":" + std::to_string(line) + ": " +
                                       (r.problem.empty() ? "not a setting, a [section] or a comment" : r.problem));
  return r.args;
}

}  // namespace doornode
