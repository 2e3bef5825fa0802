// The other boards' drop files, line by line as their formats have them.
#include "ra-files/board_drop_files.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/cp437.h"

namespace qova::rt {

namespace bbstree {

namespace {

// Lines numbered from 1, joined with CR LF after each.
std::string Numbered(const std::vector<std::string>& lines) {
  std::string text;
  // Each string ends its own line, so an empty one still takes up a line. Readers find fields by
  // position, so the makers below pass "" for a blank field and never leave it out.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The tree's texts are CP437; BBSDEV.DRP's are UTF-8.
std::string Utf8(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) {
    char bytes[4];
    // Going through uint8_t matters where char is signed: a CP437 byte from 0x80 up would
    // otherwise be negative. Bytes below 0x80 are passed on with their own value and skip the
    // table.
    const char32_t u = static_cast<uint8_t>(c) < 0x80 ? static_cast<char32_t>(c) : platform::Cp437ToUnicode(static_cast<uint8_t>(c));
    // EncodeUtf8 gives the number of bytes it wrote, at most four for one character; no
    // terminating zero is needed.
    out.append(bytes, static_cast<std::size_t>(platform::EncodeUtf8(u, bytes)));
  }
  return out;
}

// An RFC 3339 time in UTC: "2026-08-29T20:00:00Z".
std::string Rfc3339(int64_t utcSeconds) {
  const std::chrono::sys_seconds at{std::chrono::seconds(utcSeconds)};
  // floor rounds down also for times before 1970, so the time of day below is never negative. For
  // example, 90061 seconds are one day and 3661 seconds: 1970-01-02T01:01:01Z.
  const auto day = std::chrono::floor<std::chrono::days>(at);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

bool Local(const TreeOptions& o) { return o.baud == 0; }
// A local call gives 0 even though comPort has a default of 1.
int Port(const TreeOptions& o) { return Local(o) ? 0 : o.comPort; }
// AVATAR callers count as ANSI, since these formats get a plain yes or no here.
bool Ansi(const TreeOptions& o) { return o.graphics != Graphics::kPlain; }

}  // namespace

std::string MakeBbsDevDrp(const TreeOptions& o, int handle, CodePage codePage, int64_t nowUtc) {
  const char* coding = codePage == CodePage::kUtf8 ? "UTF-8" : codePage == CodePage::kCp437 ? "IBM437" : "";
  return Numbered({"1.0", Local(o) ? "local" : "socket", Local(o) ? "" : std::to_string(handle), Utf8(o.name),
                   std::to_string(o.node * 1000 + 1), "80", "25", Ansi(o) ? "Y" : "N", "N", "",
                   Rfc3339(nowUtc + int64_t{o.minutes} * 60), coding, "en-US", "door-node 1.0", "Demo BBS",
                   "The Sysop", std::to_string(o.security), std::to_string(o.node), "N"});
}

std::string MakeChainTxt(const TreeOptions& o) {
  return Numbered({"1", o.handle, o.name, "", "30", "M", "0", "03/05/96", "80", "25",
                   std::to_string(o.security), "0", "0", Ansi(o) ? "1" : "0", "0", std::to_string(o.minutes * 60),
                   "C:\\BBS\\GFILES\\", "C:\\BBS\\DATA\\", "TODAY.LOG", "", Local(o) ? "KB" : std::to_string(o.baud),
                   std::to_string(Port(o)), "Demo BBS", "The Sysop", "43200", "0", "0", "0", "0", "0", "8N1"});
}

std::string MakeDoorFileSr(const TreeOptions& o) {
  // The time left stays in minutes here, unlike in CHAIN.TXT.
  return Numbered({o.handle, Ansi(o) ? "1" : "0", "1", "25", std::to_string(o.baud), std::to_string(Port(o)),
                   std::to_string(o.minutes), o.name});
}

std::string MakeCallInfoBbs(const TreeOptions& o) {
  return Numbered({o.name, Local(o) ? "5" : "4", o.location, std::to_string(o.security), std::to_string(o.minutes),
                   Ansi(o) ? "COLOR" : "MONO", kDropFilePassword, "1", "0", "12:00", "12:00 03/05/96", "A", "0",
                   "999", "0", "9999", "555-0101", "03/05/96 12:00", "EXPERT", "Z", "03/01/96", "12", "24", "0",
                   "0", "0", "8", Local(o) ? "LOCAL" : "REMOTE", "COM" + std::to_string(Port(o)), "07/04/70",
                   std::to_string(o.baud), "FALSE", "Normal Connection", "03/05/96 12:00", std::to_string(o.node),
                   "1"});
}

std::string MakeTriBbsSys(const TreeOptions& o) {
  return Numbered({"1", o.name, kDropFilePassword, std::to_string(o.security), "Y", Ansi(o) ? "Y" : "N",
                   std::to_string(o.minutes), "555-0101", o.location, "07/04/70", std::to_string(o.node),
                   std::to_string(Port(o)), std::to_string(o.baud), std::to_string(o.baud), "Y", "N", "Demo BBS",
                   "The Sysop"});
}

}  // namespace bbstree

}  // namespace qova::rt
