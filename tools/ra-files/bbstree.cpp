/*
 * Builds a small BBS directory tree that a door can run against, and prints its record files back
 * as readable text. The functions that make images, drop files and prompt data work in memory from
 * the options, so the files of one tree agree on caller, node and time. The tree maker first plans
 * and checks the paths, then creates directories, then writes the files into them. File writers
 * throw when they fail, while the parsers and the file dump return false with a message. The dump
 * walks the same record formats through their field tables.
 */
#include "ra-files/bbstree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <charconv>
#include <sstream>
#include <stdexcept>

#include "ra-files/tree_guard.h"
#include "services/prompt_file_format.h"

namespace qova::rt {

namespace bbstree {

namespace fs = std::filesystem;

namespace {

// Writes all n bytes at a fixed offset, however many pwrite takes at a time, and leaves the file
// position alone. An interrupted call is repeated. On false, errno tells the reason, and some of
// the bytes may already be in the file.
bool WriteAllAt(int fd, const void* bytes, std::size_t n, off_t at) {
  const char* p = static_cast<const char*>(bytes);
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = ::pwrite(fd, p + done, n - done, at + static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    // No progress and no error would loop for ever, so it is turned into an I/O error.
    if (w == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

PString P(const std::string& s) { return PString(std::string_view(s)); }


// A path CONFIG.RA or LANGUAGE.RA names: absolute when it fits the field's
// room, else relative to a node directory (where the door runs).
std::string FitPath(const std::string& absolute, const std::string& relative, std::size_t room) {
  // A path of exactly room characters still fits.
  return absolute.size() <= room ? absolute : relative;
}

}  // namespace

std::string DiskName(const std::string& name, bool lowercase) {
  if (!lowercase) return name;
  std::string s = name;
  // tolower is undefined for negative values, which a plain char above 127 can have; hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The caller, times and security come from the options; the rest are fixed sample values, so that
// two runs with the same options give the same record.
ExitInfoImage MakeExitInfo(const TreeOptions& o) {
  ExitInfoImage e;
  e.Set(exitinfo::baud, o.baud);
  e.Set(exitinfo::totalCalls, 1234);
  e.Set(exitinfo::lastCaller, P("Previous Caller"));
  e.Set(exitinfo::userName, P(o.name));
  e.Set(exitinfo::location, P(o.location));
  e.Set(exitinfo::handle, P(o.handle));
  e.Set(exitinfo::dataPhone, P("555-0100"));
  e.Set(exitinfo::voicePhone, P("555-0101"));
  e.Set(exitinfo::lastTime, P("20:15"));
  e.Set(exitinfo::lastDate, P(o.lastDate));
  uint8_t attr = 0, attr2 = 0;
  // An AVATAR caller gets both flags, ANSI in the first attribute byte and AVATAR in the second.
  // An ANSI caller gets the first alone, a plain one neither.
  if (o.graphics == Graphics::kAnsi || o.graphics == Graphics::kAvatar) attr |= exitinfo::kAttrAnsi;
  if (o.graphics == Graphics::kAvatar) attr2 |= exitinfo::kAttr2Avatar;
  e.Set(exitinfo::attribute, attr);
  e.Set(exitinfo::attribute2, attr2);
  e.Set(exitinfo::security, o.security);
  e.Set(exitinfo::timesCalled, o.timesCalled);
  e.Set(exitinfo::elapsed, o.elapsed);
  e.Set(exitinfo::screenLength, 24);
  e.Set(exitinfo::firstDate, P("01-02-95"));
  e.Set(exitinfo::birthDate, P("07-04-70"));
  e.Set(exitinfo::language, 1);
  e.Set(exitinfo::dateFormat, 1);
  e.Set(exitinfo::timeLimit, o.minutes);
  e.Set(exitinfo::userRecord, 7);
  e.Set(exitinfo::downloadLimit, 1000);
  e.Set(exitinfo::timeOfCreation, P("00:00"));
  e.Set(exitinfo::statusLine, o.statusPage);
  return e;
}

ConfigImage MakeConfig(const TreeOptions& o, const std::string& raDir, const std::string& logFile) {
  ConfigImage c;
  c.Set(config::versionId, 512);
  for (int w = 0; w < 7; ++w) {
    c.Set(config::PagingStart(w), P("08:00"));
    c.Set(config::PagingEnd(w), P("22:00"));
  }
  c.Set(config::systemPath, P(raDir));
  c.Set(config::logFileName, P(logFile));
  c.Set(config::statusForeground, 0);
  c.Set(config::statusBackground, 7);
  c.Set(config::chatForeground, 15);
  c.Set(config::chatBackground, 4);
  // The same rule as in PlanTree, and the two must stay alike: this flag is what CONFIG.RA tells
  // the door, and PlanTree places the drop files by it.
  c.Set(config::multiNode, o.multiNode || o.nodes > 1);
  // The macros are numbered from 1 and the array from 0.
  for (std::size_t k = 0; k < kSysopCommands; ++k)
    c.Set(config::SysopMacro(static_cast<int>(k + 1)), P(o.sysopCommands[k]));
  return c;
}

// Takes one setting such as "3=A=B" apart and stores "A=B" at index 2. When it returns false, the
// message is set and the commands are unchanged.
bool SetSysopCommand(const std::string& value, SysopCommands* commands, std::string* problem) {
  const std::size_t eq = value.find('=');
  std::size_t key = 0;
  // Without an equals sign the range is empty, so the number parse has nothing to read and the
  // test below refuses the value.
  const char* end = value.data() + (eq == std::string::npos ? 0 : eq);
  const auto [stop, error] = std::from_chars(value.data(), end, key);
  // Comparing stop with end refuses a key with anything after its digits, such as "3x=DIR".
  if (eq == std::string::npos || eq == 0 || error != std::errc() || stop != end || key < 1 || key > kSysopCommands) {
    *problem = "\"" + value + "\" is not N=TEXT with N from 1 to " + std::to_string(kSysopCommands);
    return false;
  }
  // The first equals sign divides, so later ones belong to the command. Empty text is accepted and
  // clears a command set before.
  const std::string text = value.substr(eq + 1);
  // The limit is the field's own room in CONFIG.RA, so a command accepted here fits when
  // MakeConfig stores it.
  const std::size_t room = config::SysopMacro(1).room;
  if (text.size() > room) {
    *problem = "\"" + value + "\" has a command longer than " + std::to_string(room) + " characters";
    return false;
  }
  (*commands)[key - 1] = text;
  return true;
}

ModemImage MakeModem() {
  ModemImage m;
  m.Set(modem::errorFreeSuffix, P("ARQ"));
  return m;
}

// One LIMITS.RA record, for one security level. Each line speed gets the same otherLimit; the
// limit for local calls is set apart.
LimitsImage MakeLimits(uint16_t security, uint16_t dailyMinutes, uint16_t localLimit, uint16_t otherLimit) {
  LimitsImage l;
  l.Set(limits::security, security);
  l.Set(limits::dailyMinutes, dailyMinutes);
  for (records::U16 f : {limits::limit300, limits::limit1200, limits::limit2400, limits::limit4800,
                         limits::limit7200, limits::limit9600, limits::limit12000, limits::limit14400,
                         limits::limit16800, limits::limit19200, limits::limitOther})
    l.Set(f, otherLimit);
  l.Set(limits::limitLocal, localLimit);
  return l;
}

UserOnImage MakeUserOn(const std::string& name, const std::string& handle, const std::string& location,
                       uint8_t line) {
  UserOnImage u;
  u.Set(useron::name, P(name));
  u.Set(useron::handle, P(handle));
  u.Set(useron::line, line);
  u.Set(useron::location, P(location));
  // An empty name makes a free record, which is how MakeTree fills the nodes without a caller.
  u.Set(useron::status, name.empty() ? 0 : 3);
  return u;
}

void WriteUserOnRecord(const std::string& path, int line, const UserOnImage& record) {
  const int fd = OpenForWriting(path, O_RDWR);
  const bool ok = WriteAllAt(fd, record.data(), useron::kSize, static_cast<off_t>(useron::kSize) * (line - 1));
  // Kept before the close, which may change errno.
  const int error = errno;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

LanguageImage MakeLanguage(const std::string& name, const std::string& promptFile, const std::string& textPath) {
  LanguageImage l;
  l.Set(language::languageName, P(name));
  l.Set(language::promptFile, P(promptFile));
  l.Set(language::textPath, P(textPath));
  return l;
}

// DOOR32.SYS is read by line position, so the order here is the format. For a local call the type
// and the handle are both 0, whatever handle was passed.
std::string MakeDoor32Sys(const TreeOptions& o, int handle) {
  const bool local = o.baud == 0;
  const int emulation = o.graphics == Graphics::kPlain ? 0 : (o.graphics == Graphics::kAnsi ? 1 : 2);
  std::ostringstream s;
  s << (local ? 0 : 2) << "\r\n"
    << (local ? 0 : handle) << "\r\n"
    << o.baud << "\r\n"
    << "door-node 1.0\r\n"
    << 1 << "\r\n"
    << o.name << "\r\n"
    << o.handle << "\r\n"
    << o.security << "\r\n"
    << o.minutes << "\r\n"
    << emulation << "\r\n"
    << o.node << "\r\n";
  return s.str();
}

std::string MakeDoorSys(const TreeOptions& o) {
  // An index is the line number less one. Lines left empty are still written, because a reader
  // finds each value by counting lines.
  std::vector<std::string> lines(52);
  lines[0] = "COM" + std::to_string(o.baud == 0 ? 0 : o.comPort) + ":";
  lines[1] = std::to_string(o.baud);
  lines[2] = "8";
  lines[3] = std::to_string(o.node);
  lines[9] = o.name;
  lines[10] = o.location;
  lines[11] = "555-0101";
  lines[12] = "555-0100";
  lines[14] = std::to_string(o.security);
  lines[15] = std::to_string(o.timesCalled);
  lines[16] = o.lastDate;
  // The time left appears twice, in seconds and then in minutes: 60 minutes give 3600 and 60.
  lines[17] = std::to_string(o.minutes * 60);
  lines[18] = std::to_string(o.minutes);
  lines[19] = o.graphics == Graphics::kPlain ? "NG" : "GR";  // DOOR.SYS has no AVATAR
  lines[20] = "24";
  lines[31] = "07-04-70";
  lines[34] = "The Sysop";
  lines[35] = o.handle;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string MakeDorInfo(const TreeOptions& o) {
  std::string first = o.name, last;
  // Splits at the first space, so a name of three words puts two in the last name. A name of one
  // word leaves the last name's line empty, but the line is still written to keep the later ones
  // in place.
  if (auto sp = o.name.find(' '); sp != std::string::npos) {
    first = o.name.substr(0, sp);
    last = o.name.substr(sp + 1);
  }
  int graphics = o.graphics == Graphics::kPlain ? 0 : (o.graphics == Graphics::kAnsi ? 1 : 2);
  std::ostringstream s;
  s << "DEMO BBS\r\n"
    << "SYSOP\r\n"
    << "NAME\r\n"
    << "COM" << static_cast<int>(o.baud == 0 ? 0 : o.comPort) << "\r\n"
    << o.baud << " BAUD,N,8,1\r\n"
    << "0\r\n"
    << first << "\r\n"
    << last << "\r\n"
    << o.location << "\r\n"
    << graphics << "\r\n"
    << o.security << "\r\n"
    << o.minutes << "\r\n"
    << "-1\r\n";
  return s.str();
}

// Replaces the file's contents. It is emptied on opening, so a reader can meanwhile find it empty
// or short, and after a failed write the old contents are gone.
void WriteBytes(const std::string& path, const void* bytes, std::size_t n) {
  const int fd = OpenForWriting(path, O_WRONLY | O_CREAT | O_TRUNC);
  const bool ok = WriteAllAt(fd, bytes, n, 0);
  const int error = errno;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, text.data(), text.size()); }

// Overwrites from the start and cuts the file to length afterwards, so it does not pass through an
// empty state as with WriteBytes. The cut comes only after a complete write; a failure before it
// leaves the old tail behind the new bytes.
void WriteBytesInPlace(const std::string& path, const void* bytes, std::size_t n) {
  const int fd = OpenForWriting(path, O_WRONLY | O_CREAT);
  const bool ok = WriteAllAt(fd, bytes, n, 0) && ::ftruncate(fd, static_cast<off_t>(n)) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  // A file that can't be opened throws, while an empty one gives an empty vector.
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {

// Paths as CONFIG.RA and LANGUAGE.RA name them.
struct NamedPaths {
  std::string ra, log, prompts, texts;
};

// The relative forms work from a node directory because the node directories and ra lie side by
// side under the root. With dosPaths the names are fixed and say nothing about where the tree lies
// on disk.
NamedPaths Named(const Tree& t, const TreeOptions& o) {
  if (o.dosPaths) return {"C:\\RA\\", "C:\\RA\\RA.LOG", "C:\\RA\\ENGLISH.RAL", "C:\\RA\\TXT\\"};
  return {t.raDir, FitPath(t.raDir + "RA.LOG", "../ra/RA.LOG", 60),
          FitPath(t.raDir + "ENGLISH.RAL", "../ra/ENGLISH.RAL", 60), FitPath(t.raDir + "txt/", "../ra/txt/", 60)};
}

}  // namespace

// Works out every path of the tree and has them checked, before MakeTree creates anything. The
// node in the options must be at least 1, as it is used as an index less one.
Tree PlanTree(const std::string& dir, const TreeOptions& o) {
  Tree t;
  t.root = CheckedTreeRoot(dir);
  t.raDir = t.root + "/ra/";
  t.multiNode = o.multiNode || o.nodes > 1;
  // Makes enough directories to include the caller's node even when it is above the node count:
  // nodes 1 with node 3 gives three.
  const int nodes = std::max({1, o.nodes, o.node});
  for (int n = 1; n <= nodes; ++n) t.nodeDirs.push_back(t.root + "/node" + std::to_string(n) + "/");

  // The lowercase option changes file names only; the directory names are fixed.
  auto name = [&](const char* n) { return DiskName(n, o.lowercase); };
  t.configFile = t.raDir + name("CONFIG.RA");
  t.modemFile = t.raDir + name("MODEM.RA");
  t.limitsFile = t.raDir + name("LIMITS.RA");
  t.languageFile = t.raDir + name("LANGUAGE.RA");
  t.promptFile = t.raDir + name("ENGLISH.RAL");
  t.userOnFile = t.raDir + name("USERON.BBS");
  t.pageStatFile = t.raDir + name("PAGESTAT.RA");
  t.logFile = t.raDir + name("RA.LOG");
  // The drop files go where the door reads them: the caller's node directory
  // on a multi-node system, else the RA directory.
  const std::string dropDir = t.multiNode ? t.nodeDirs[o.node - 1] : t.raDir;
  t.exitInfoFile = dropDir + name("EXITINFO.BBS");
  t.dorInfoFile = dropDir + name("DORINFO1.DEF");

  std::vector<std::string> dirs = t.nodeDirs;
  dirs.insert(dirs.end(), {t.raDir, t.raDir + "txt"});
  // Lists each file that MakeTree writes. A file added there belongs here too, or it would be
  // written without this check.
  CheckTreePaths(t.root, dirs,
                 {t.configFile, t.modemFile, t.limitsFile, t.languageFile, t.promptFile, t.userOnFile,
                  t.pageStatFile, t.exitInfoFile, t.dorInfoFile});
  return t;
}

Tree MakeTree(const std::string& dir, const TreeOptions& o) {
  // Checked whole before anything is written: a tree another user could
  // have made or can change is refused, and so is one with a link or
  // something else than a file where a file goes.
  const Tree t = PlanTree(dir, o);
  // The root comes first, then the directories in it, then the files, since each needs its parent.
  MakeTreeRoot(t.root);
  MakeTreeDir(t.raDir);
  MakeTreeDir(t.raDir + "txt");
  for (const std::string& nd : t.nodeDirs) MakeTreeDir(nd);

  const NamedPaths named = Named(t, o);
  WriteImage(t.configFile, MakeConfig(o, named.ra, named.log));
  WriteImage(t.modemFile, MakeModem());
  std::vector<uint8_t> limits;
  // Four records in rising order of security. The last allows 1440 minutes, a whole day, and
  // 65535, the largest value a 16-bit field holds.
  for (const LimitsImage& l : {MakeLimits(10, 30, 0, 100), MakeLimits(50, 60, 500, 200),
                               MakeLimits(100, 120, 5000, 1000), MakeLimits(32000, 1440, 65535, 65535)})
    limits.insert(limits.end(), l.data(), l.data() + limits::kSize);
  WriteBytes(t.limitsFile, limits.data(), limits.size());
  WriteImage(t.languageFile, MakeLanguage("English", named.prompts, named.texts));

  std::vector<uint8_t> ral;
  std::string error;
  // A bad prompt list is found only here, so the directories and the files written above stay
  // behind when this throws.
  if (!BuildPromptsFromList(o.promptList.empty() ? DefaultPromptList() : o.promptList, &ral, &error))
    throw std::runtime_error("prompt list: " + error);
  WriteBytes(t.promptFile, ral.data(), ral.size());

  // USERON.BBS: one record per line, the caller's on its node, the others free.
  std::vector<uint8_t> useron;
  // Node n's record lands at n - 1 record sizes from the start, the place where WriteUserOnRecord
  // later looks for it.
  for (std::size_t n = 1; n <= t.nodeDirs.size(); ++n) {
    UserOnImage u = static_cast<int>(n) == o.node ? MakeUserOn(o.name, o.handle, o.location, static_cast<uint8_t>(n))
                                                  : MakeUserOn("", "", "", static_cast<uint8_t>(n));
    useron.insert(useron.end(), u.data(), u.data() + useron::kSize);
  }
  WriteBytes(t.userOnFile, useron.data(), useron.size());
  WriteText(t.pageStatFile, "1\r\n");
  WriteImage(t.exitInfoFile, MakeExitInfo(o));
  WriteText(t.dorInfoFile, MakeDorInfo(o));
  return t;
}

// ---- Prompt lists ----------------------------------------------------------

const std::string& DefaultPromptList() {
  // Static, so the returned reference stays valid. The doubled backslash puts the four characters
  // \xFF into the list, and BuildPromptsFromList turns them into one byte.
  static const std::string list =
      "# number colour text\n"
      "1 0 Y Yes\n"
      "2 0 N No\n"
      "37 12 Sorry, but your access to this system has been suspended by the sysop.\n"
      "40 0 minutes\n"
      "64 12 Sorry, daily time limit exceeded -- call back tomorrow.\n"
      "65 14 WARNING -- Time remaining:\n"
      "66 12 * User Inactivity Timeout, Disconnecting *\n"
      "67 14 You are about to be disconnected for inactivity!\n"
      "68 14 YN= Continue? [Yes/no/=]\\xFF\n"
      "69 11 Sysop breaking in for a chat:\n"
      "71 11 Sysop chat mode ended\n"
      "72 10 The sysop has gone to DOS, please wait...\n"
      "73 10 The sysop is back.\n"
      "117 0 ON \n"
      "118 0 OFF\n"
      "258 14 Press (Enter) to continue:\n"
      "473 10 Running a sysop command, please wait...\n";
  return list;
}

// Turns a text list into the prompt file's image. Empty lines and lines starting with # are
// skipped but still counted, so an error names the line as an editor shows it. The first bad line
// ends the work with false. Repeated numbers are not looked for here; the entries go on in list
// order.
bool BuildPromptsFromList(const std::string& list, std::vector<uint8_t>* image, std::string* error) {
  std::vector<promptfile::PromptEntry> entries;
  std::istringstream in(list);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Lists with CR LF line ends are accepted too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t pos = 0;
    // Reads digits at pos and moves pos past them. At most five are allowed, so the conversion
    // cannot overflow; the maximum then refuses values such as 65536.
    auto number = [&](unsigned long max, unsigned long* v) {
      std::size_t start = pos;
      while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) ++pos;
      if (pos == start || pos - start > 5) return false;
      *v = std::stoul(line.substr(start, pos - start));
      return *v <= max;
    };
    unsigned long num = 0, colour = 0;
    // The order matters, as each part moves pos on for the next. After the colour there must be a
    // space or the end of the line.
    bool ok = number(65535, &num) && pos < line.size() && line[pos++] == ' ' && number(255, &colour);
    if (!ok || (pos < line.size() && line[pos] != ' ')) {
      *error = "line " + std::to_string(lineNo) + ": expected \"number colour text\"";
      return false;
    }
    // Exactly one space is dropped. Further ones, and those at the end as in "117 0 ON ", are part
    // of the text.
    std::string raw = pos < line.size() ? line.substr(pos + 1) : std::string();
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Only a complete \x with two hex digits is an escape. Anything less, such as \x4 at the end
      // of a line, stays as it is written.
      if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x' &&
          std::isxdigit(static_cast<unsigned char>(raw[i + 2])) &&
          std::isxdigit(static_cast<unsigned char>(raw[i + 3]))) {
        text += static_cast<char>(std::stoi(raw.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        text += raw[i];
      }
    }
    entries.push_back({static_cast<uint16_t>(num), static_cast<uint8_t>(colour), text});
  }
  if (entries.empty()) {
    *error = "no prompts in the list";
    return false;
  }
  return promptfile::BuildPromptFile(entries, image, error);
}

// ---- Dump ------------------------------------------------------------------

namespace {

// Quotes and backslashes get a backslash, and bytes outside printable ASCII are shown in hex, so
// different bytes never print alike.
std::string Quoted(const uint8_t* p, std::size_t n) {
  std::string s = "\"";
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s + "\"";
}

}  // namespace

// Prints one line per field of the table. The buffer may be shorter than the record: a field that
// does not fit whole is reported and the walk goes on.
std::string DumpFields(const uint8_t* b, std::size_t n, const records::FieldInfo* table, std::size_t count) {
  std::ostringstream out;
  for (std::size_t i = 0; i < count; ++i) {
    const records::FieldInfo& f = table[i];
    out << f.name << " @" << f.offset << " = ";
    if (f.offset + f.Width() > n) {
      out << "(beyond the end: " << n << " bytes)\n";
      continue;
    }
    const uint8_t* p = b + f.offset;
    // The records hold the low byte first: D2 04 reads as 0x04D2, which is 1234.
    auto u16 = [&] { return static_cast<uint16_t>(p[0] | (p[1] << 8)); };
    switch (f.kind) {
      case records::Kind::kU8: out << static_cast<int>(p[0]); break;
      case records::Kind::kBool: out << (p[0] ? "true" : "false"); break;
      case records::Kind::kChar: out << Quoted(p, 1); break;
      case records::Kind::kU16: out << u16(); break;
      case records::Kind::kI16: out << static_cast<int16_t>(u16()); break;
      case records::Kind::kI32:
        // The top byte is shifted as unsigned, since a value from 0x80 up would overflow a signed
        // int.
        out << static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
        break;
      case records::Kind::kText: {
        // The first byte is the text's length. It is held to the field's room, so a damaged length
        // does not read on into the next field; the line then notes the length that was found.
        std::size_t len = std::min<std::size_t>(p[0], f.room);
        out << Quoted(p + 1, len);
        if (p[0] > f.room) out << " (length byte " << static_cast<int>(p[0]) << " > room " << f.room << ")";
        break;
      }
      case records::Kind::kBytes:
        for (std::size_t k = 0; k < f.room; ++k) {
          char buf[4];
          std::snprintf(buf, sizeof buf, "%02X", p[k]);
          out << (k ? " " : "") << buf;
        }
        break;
    }
    out << "\n";
  }
  return out.str();
}

// Chooses the record format by the file's name alone, in any case and in any directory. The output
// is set only on success, the error only on failure.
bool DumpFile(const std::string& path, std::string* out, std::string* error) {
  std::string base = fs::path(path).filename().string();
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  struct Format {
    const char* name;
    std::size_t size;
    const records::FieldInfo* table;
    std::size_t count;
    bool records;  // a file of several records
  };
  const Format formats[] = {
      {"EXITINFO.BBS", exitinfo::kSize, exitinfo::kFields.data(), exitinfo::kFields.size(), false},
      {"CONFIG.RA", config::kSize, config::kFields.data(), config::kFields.size(), false},
      {"MODEM.RA", modem::kSize, modem::kFields.data(), modem::kFields.size(), false},
      {"USERON.BBS", useron::kSize, useron::kFields.data(), useron::kFields.size(), true},
      {"LIMITS.RA", limits::kSize, limits::kFields.data(), limits::kFields.size(), true},
      {"LANGUAGE.RA", language::kSize, language::kFields.data(), language::kFields.size(), true},
  };
  const Format* fmt = nullptr;
  for (const Format& f : formats)
    if (base == f.name) fmt = &f;
  if (!fmt) {
    *error = "unknown file kind: " + base +
             " (EXITINFO.BBS, CONFIG.RA, MODEM.RA, USERON.BBS, LIMITS.RA, LANGUAGE.RA)";
    return false;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadBytes(path);
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  std::ostringstream s;
  s << "# " << base << ", " << bytes.size() << " bytes";
  // A wrong size is noted but the dump still goes on, so a damaged file can be looked at.
  if (!fmt->records && bytes.size() != fmt->size) s << " (the record has " << fmt->size << ")";
  if (fmt->records && bytes.size() % fmt->size != 0)
    s << " (not a whole number of " << fmt->size << "-byte records)";
  s << "\n";
  if (!fmt->records) {
    s << DumpFields(bytes.data(), bytes.size(), fmt->table, fmt->count);
  } else {
    // A last partial record is passed with the bytes it has, and DumpFields marks the fields
    // beyond them. An empty file prints its heading and no records.
    for (std::size_t start = 0, k = 0; start < bytes.size(); start += fmt->size, ++k) {
      s << "[record " << k << "]\n";
      s << DumpFields(bytes.data() + start, std::min(fmt->size, bytes.size() - start), fmt->table, fmt->count);
    }
  }
  *out = s.str();
  return true;
}

}  // namespace bbstree

}  // namespace qova::rt
