// The door's one file handle and the helpers every layer uses on files:
// opening a file from the first of several places, reading a whole record
// image, reading text lines, and the full form of a path. Every file goes
// through the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/host.h"
#include "util/pstring.h"

namespace qova::rt {

namespace bbsfiles {

// An open host file that is closed when it goes out of scope, so a fatal
// error on the way up never leaves a file (and its sharing lock) behind.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();
  // Opens path; returns the host's error (0 = opened). A file this one had
  // open is given up first (see Abandon).
  int Open(const PString& path, platform::Access access, platform::Share share);
  // Creates or truncates path, opened read/write deny-none; returns the
  // host's error (0 = created).
  int Create(const PString& path);
  // Creates a new file beside `beside` under a name nobody can guess (see
  // FileSystem::CreateTempFile); *path names it. Returns the host's error.
  int CreateTemp(const PString& beside, std::string* path);
  // Opens the lock file path, creating it when missing (see
  // FileSystem::OpenLockFile); returns the host's error.
  int OpenLock(const PString& path);
  bool IsOpen() const { return handle_ >= 0; }
  int Handle() const { return handle_; }
  // Closes the file; a close error is fatal.
  void Close();
  // Closes the file, if open, without looking at the result: for the ways
  // out on which the file is given up anyway (the way up from a fatal
  // error, another file taking its place).
  void Abandon();

 private:
  int handle_ = -1;
};

// Opens the first path of the list that opens; false when none does (the
// host's error is then dropped: not finding a file there is not an error).
bool OpenFirst(std::initializer_list<PString> paths, platform::Access access, platform::Share share,
               File* file);

// Reads up to n bytes, as many as the file has; a read error is fatal.
std::size_t ReadUpTo(const File& file, uint8_t* buf, std::size_t n);

// The path joined with the current directory when it is relative.
PString FullPath(const PString& path);
// The same, whole: nothing when the joined path would pass 255 characters
// (cut there, it would name another file).
std::optional<PString> WholeFullPath(const PString& path);

// Reads the lines of a text file: a line ends at CR, LF or CR LF; ^Z or the
// end of the file ends the text. A read error is fatal.
class LineReader {
 public:
  explicit LineReader(const File& file) : handle_(file.Handle()) {}
  // The next line cut to maxLength characters (the rest of the line is
  // skipped); false at the end of the text with nothing read.
  bool ReadLine(PString* line, std::size_t maxLength = 255);

 private:
  int Next();  // next byte, or -1 at the end
  int Peek();
  int handle_;
  uint8_t buf_[512];
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

}  // namespace bbsfiles

}  // namespace qova::rt
