// A door's keyword file read and checked: the kit's keywords and the door's
// own, every error with its file and line.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string>

#include "core/bbs_file_io.h"
#include "door/start_door.h"
#include "platform/host.h"
#include "platform/keyword_text.h"
#include "qova/config.h"

namespace qova {

using namespace rt;

namespace {

// The most of a keyword file that is read.
constexpr std::size_t kMostRead = 64 * 1024;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Same(std::string_view a, std::string_view b) { return Lower(a) == Lower(b); }

// The number must fill the whole text: "", "12x", " 5" and "+5" give nothing, and a value too
// large for int is an error instead of wrapping round. A minus sign is read, so "-5" passes where
// the minimum allows it.
std::optional<int> WholeNumber(std::string_view text, int minimum, int maximum) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
    return std::nullopt;
  return value;
}

// Nothing is returned for any other word, so Read can tell a wrong value from a plain No.
std::optional<bool> YesOrNo(std::string_view text) {
  const std::string s = Lower(text);
  if (s == "yes" || s == "true" || s == "on" || s == "1") return true;
  if (s == "no" || s == "false" || s == "off" || s == "0") return false;
  return std::nullopt;
}

// "HH:MM" as minutes of the day; "24:00" when the end may be midnight.
std::optional<int> ClockMinute(std::string_view text, bool end) {
  // Both parts need two digits: "9:30" is refused, "09:30" becomes 9 * 60 + 30 = 570.
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  const std::optional<int> hour = WholeNumber(text.substr(0, 2), 0, 24);
  const std::optional<int> minute = WholeNumber(text.substr(3, 2), 0, 59);
  // Hour 24 passes only as "24:00" and only for the end of a span, where it gives 1440, one past
  // the day's last minute 1439.
  if (!hour || !minute || (*hour == 24 && (*minute != 0 || !end))) return std::nullopt;
  return *hour * 60 + *minute;
}

// The sysop's keys a door may take: Alt and a letter, Alt and F1 to F10.
struct KeyName {
  const char* name;
  ExtendedKey key;
};
constexpr KeyName kKeyNames[] = {
    {"AltQ", ExtendedKey::AltQ}, {"AltW", ExtendedKey::AltW}, {"AltE", ExtendedKey::AltE},
    {"AltR", ExtendedKey::AltR}, {"AltT", ExtendedKey::AltT}, {"AltY", ExtendedKey::AltY},
    {"AltU", ExtendedKey::AltU}, {"AltI", ExtendedKey::AltI}, {"AltO", ExtendedKey::AltO},
    {"AltP", ExtendedKey::AltP}, {"AltA", ExtendedKey::AltA}, {"AltS", ExtendedKey::AltS},
    {"AltD", ExtendedKey::AltD}, {"AltF", ExtendedKey::AltF}, {"AltG", ExtendedKey::AltG},
    {"AltH", ExtendedKey::AltH}, {"AltJ", ExtendedKey::AltJ}, {"AltK", ExtendedKey::AltK},
    {"AltL", ExtendedKey::AltL}, {"AltZ", ExtendedKey::AltZ}, {"AltX", ExtendedKey::AltX},
    {"AltC", ExtendedKey::AltC}, {"AltV", ExtendedKey::AltV}, {"AltB", ExtendedKey::AltB},
    {"AltN", ExtendedKey::AltN}, {"AltM", ExtendedKey::AltM}, {"AltF1", ExtendedKey::AltF1},
    {"AltF2", ExtendedKey::AltF2}, {"AltF3", ExtendedKey::AltF3}, {"AltF4", ExtendedKey::AltF4},
    {"AltF5", ExtendedKey::AltF5}, {"AltF6", ExtendedKey::AltF6}, {"AltF7", ExtendedKey::AltF7},
    {"AltF8", ExtendedKey::AltF8}, {"AltF9", ExtendedKey::AltF9}, {"AltF10", ExtendedKey::AltF10},
};

// Case is ignored but the whole name must match, so "altf1" finds AltF1 and not AltF10.
std::optional<ExtendedKey> KeyNamed(std::string_view name) {
  for (const KeyName& k : kKeyNames)
    if (Same(k.name, name)) return k.key;
  return std::nullopt;
}

// The file's bytes, at most kMostRead of them; "" and *why when it cannot be read.
std::string ReadWhole(const std::string& path, std::string* why) {
  bbsfiles::File file;
  const int error = file.Open(PString(path), platform::Access::kRead, platform::Share::kDenyNone);
  if (error != platform::dos_error::kOk) {
    *why = error == platform::dos_error::kFileNotFound || error == platform::dos_error::kPathNotFound
               ? "not found"
               : "cannot be read (error " + std::to_string(error) + ")";
    return {};
  }
  // One byte more than the most, so a longer file shows.
  std::string text(kMostRead + 1, '\0');
  std::size_t got = 0;
  if (platform::TheFiles().ReadFile(file.Handle(), text.data(), text.size(), &got) != platform::dos_error::kOk) {
    *why = "cannot be read";
    file.Abandon();
    return {};
  }
  file.Abandon();
  // A file of exactly 65536 bytes passes. A count of 65537 means there is more, and the file is
  // refused whole, because a cut text could lose settings unnoticed.
  if (got > kMostRead) {
    *why = "longer than " + std::to_string(kMostRead / 1024) + " KiB";
    return {};
  }
  // Cuts off the zero bytes the buffer was filled with, which would otherwise reach the parser as
  // text.
  text.resize(got);
  return text;
}

}  // namespace

// Add the door's keywords before Read, which reports a name it does not find here as unknown. The
// kit's own names are compared first, so a keyword added under one of them gets the kit's checks,
// not its own.
void DoorConfig::AddKeyword(const ConfigKeyword& keyword) { keywords_.push_back(keyword); }

// Starts afresh each time, keeping only the added keywords. One pass collects every error it can
// instead of stopping at the first, so after a false return the settings from the good lines are
// still in place.
bool DoorConfig::Read(const std::string& path) {
  // ProgramDirectory is worked out from the program's path, so this does not depend on InitRuntime
  // having run. A path with a slash is used as it stands.
  path_ = path.find('/') == std::string::npos ? ProgramDirectory().str() + path : path;
  given_.clear();
  errors_.clear();
  settings_ = {};
  std::string why;
  const std::string text = ReadWhole(path_, &why);
  // The reason, not the text, tells failure: an empty file also gives an empty text, yet is valid.
  if (!why.empty()) {
    errors_.push_back(path_ + ": " + why);
    return false;
  }
  // Errors are kept with their line numbers first, because the parser's own problems are added
  // only after all entries and must be sorted in among them.
  std::vector<std::pair<int, std::string>> errors;
  const auto fail = [&](int line, const std::string& what) { errors.emplace_back(line, what); };
  const platform::KeywordTextProblems problems = platform::ReadKeywordText(text, [&](const platform::KeywordEntry& e) {
    if (!e.section.empty()) return fail(e.line, e.name + " stands in [" + e.section + "]: sections are not used");
    const std::string& v = e.value;
    // Looked up before this entry is added below, or each keyword would find itself and count as
    // repeated.
    const bool again = std::any_of(given_.begin(), given_.end(), [&](const Given& g) { return Same(g.name, e.name); });
    const auto value = [&](const std::string& what) { fail(e.line, e.name + ": " + what + ", not \"" + v + "\""); };
    // HotKey may stand on several lines; its own branch refuses the same key twice.
    if (again && !Same(e.name, "HotKey")) {
      fail(e.line, e.name + " is given twice");
      return;
    }
    // Recorded before the value is checked, so a second line for a keyword counts as a repeat even
    // when the first had a bad value.
    given_.push_back({e.line, e.name, v});
    if (Same(e.name, "DoorName")) {
      if (v.empty() || v.size() > 40) return value("a name of 1 to 40 characters");
      settings_.doorName = v;
    } else if (Same(e.name, "LogFile")) {
      if (v.empty()) return value("a file");
      settings_.logFile = v;
    } else if (Same(e.name, "MaxMinutes")) {
      const std::optional<int> n = WholeNumber(v, 1, 1440);
      if (!n) return value("minutes from 1 to 1440");
      settings_.maxMinutes = *n;
    } else if (Same(e.name, "InactivityMinutes")) {
      const std::optional<int> n = WholeNumber(v, 1, 240);
      if (!n) return value("minutes from 1 to 240");
      settings_.inactivityMinutes = *n;
    } else if (Same(e.name, "PageHours")) {
      // Split at the first dash: "08:00-22:30" gives 480 and 1350. Blanks around the dash fail
      // ClockMinute's length test. The two times are not compared, so "22:00-06:00" is accepted as
      // 1320 and 360.
      const std::size_t dash = v.find('-');
      const std::optional<int> from = dash == std::string::npos ? std::nullopt : ClockMinute(v.substr(0, dash), false);
      const std::optional<int> to = dash == std::string::npos ? std::nullopt : ClockMinute(v.substr(dash + 1), true);
      if (!from || !to) return value("hours as HH:MM-HH:MM");
      settings_.pageHours = PageHours{*from, *to};
    } else if (Same(e.name, "Emulation")) {
      if (Same(v, "ansi")) {
        settings_.emulation = Emulation::Ansi;
      } else if (Same(v, "avatar")) {
        settings_.emulation = Emulation::Avatar;
      } else if (Same(v, "plain")) {
        settings_.emulation = Emulation::Plain;
      } else {
        return value("ANSI, AVATAR or PLAIN");
      }
    } else if (Same(e.name, "HotKey")) {
      // The key ends at the first blank and the command starts at the next character that is not
      // one, keeping its own blanks: "AltF1  list -a" gives AltF1 and "list -a". Without a blank
      // the whole value is taken as the key, and the missing command is refused.
      const std::size_t blank = v.find(' ');
      const std::optional<ExtendedKey> key = KeyNamed(v.substr(0, blank));
      const std::size_t command = blank == std::string::npos ? std::string::npos : v.find_first_not_of(' ', blank);
      if (!key || command == std::string::npos) return value("a key (AltA to AltZ, AltF1 to AltF10) and a command");
      for (const DoorSettings::HotKey& h : settings_.hotKeys)
        if (h.key == *key) return fail(e.line, "HotKey: " + v.substr(0, blank) + " is given twice");
      settings_.hotKeys.push_back({*key, v.substr(command)});
    } else {
      const auto own = std::find_if(keywords_.begin(), keywords_.end(),
                                    [&](const ConfigKeyword& k) { return Same(k.name, e.name); });
      if (own == keywords_.end()) {
        // Taken out again so Report does not list it, and a second line with the same unknown name
        // is again called unknown, not given twice.
        given_.pop_back();
        return fail(e.line, "unknown keyword " + e.name);
      }
      // The value is only checked here and stays text; Number and YesNo convert it when asked.
      if (own->kind == ConfigKeyword::Kind::Number && !WholeNumber(v, own->minimum, own->maximum))
        return value("a number from " + std::to_string(own->minimum) + " to " + std::to_string(own->maximum));
      if (own->kind == ConfigKeyword::Kind::YesNo && !YesOrNo(v)) return value("Yes or No");
    }
  });
  for (const int line : problems.tooLong)
    fail(line, "a line longer than " + std::to_string(platform::kKeywordLineLimit) + " characters");
  // Line numbers start above 0, so 0 means that no such line was found.
  if (problems.firstUnreadable > 0) {
    // The parser tells only the first line that is no keyword line.
    fail(problems.firstUnreadable, "not a line of the form Keyword = value");
  }
  // Stable, so several errors on one line stay in the order they were found.
  std::stable_sort(errors.begin(), errors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, what] : errors) errors_.push_back(path_ + ":" + std::to_string(line) + ": " + what);
  return errors_.empty();
}

// A keyword the file leaves out gives its default, while a name that was never added throws, since
// that is a mistake in the door's code and not in the sysop's file. This holds for the kit's names
// too: Text("LogFile") throws unless the door added it.
std::string DoorConfig::Text(std::string_view name) const {
  const auto own = std::find_if(keywords_.begin(), keywords_.end(), [&](const ConfigKeyword& k) { return Same(k.name, name); });
  if (own == keywords_.end()) throw std::invalid_argument("qova::DoorConfig: no keyword " + std::string(name));
  for (const Given& g : given_)
    if (Same(g.name, name)) return g.value;
  return own->defaultValue;
}

int DoorConfig::Number(std::string_view name) const {
  const std::string text = Text(name);
  // The keyword's range was applied in Read, so none is set here. Defaults are not checked there;
  // one that is no whole number gives 0.
  return WholeNumber(text, INT_MIN, INT_MAX).value_or(0);
}

bool DoorConfig::YesNo(std::string_view name) const { return YesOrNo(Text(name)).value_or(false); }

// Lists the given lines in file order, then the errors. Keywords left at their defaults do not
// appear.
std::vector<std::string> DoorConfig::Report() const {
  std::vector<std::string> lines{path_ + ":"};
  for (const Given& g : given_) lines.push_back("  " + g.name + " = " + g.value);
  for (const std::string& e : errors_) lines.push_back(e);
  return lines;
}

}  // namespace qova
