// The callers door-node remembers: one record per caller in the tree's
// users file, kept across starts. A caller is a name, or a name from a
// board (the tag of an rlogin "[TAG]name"): "Bob" from board XYZ is not the
// local "Bob". A record holds the password's hash (never the password;
// empty when the caller has none), times on, the minutes used on the day
// noted, and the last call's start.
//
// The file is written whole under another name and then put in place, so a
// door-node stopped at any moment (SIGKILL too) leaves the old records or
// the new ones, never a torn file. Only door-node writes it; the bridges
// read it for a password. Read, it is bounded (kMaxFile bytes; a line that
// is not a record is skipped and said once).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace doornode {

struct UserRecord {
  std::string tag, name;
  std::string hash;       // the password's hash, "" for none
  int timesOn = 0;
  int minutesToday = 0;   // on day
  std::string day;        // "YYYY-MM-DD" of minutesToday
  std::string lastCall;   // "YYYY-MM-DD HH:MM" of the last call's start, "" before the first
};

// The record as its line in the file, and back (false for a line that is
// not one).
std::string RecordLine(const UserRecord& r);
bool ParseRecordLine(std::string_view line, UserRecord* r);

class UserFile {
 public:
  static constexpr std::size_t kMaxFile = 16 << 20;

  // The file in the tree.
  static std::string PathIn(const std::string& treeRoot);

  explicit UserFile(std::string path);
  // Reads the records from the file (none when it is missing); problem set
  // when a line had to be skipped or the file could not be read.
  void Load(std::string* problem);
  std::optional<UserRecord> Find(const std::string& tag, const std::string& name) const;
  // Puts the record in (new or in place of its old one) and writes the file.
  // false with problem set when the file could not be written (the record
  // stays in memory).
  bool Put(const UserRecord& r, std::string* problem);
  std::size_t Size() const { return records_.size(); }

 private:
  std::string path_;
  std::map<std::pair<std::string, std::string>, UserRecord> records_;
};

}  // namespace doornode
