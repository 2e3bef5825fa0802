#include "core/bbs_file_io.h"

#include "core/door_exit.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace bbsfiles {

// Uses Abandon rather than Close, because a throw from a destructor, above all during unwinding,
// would terminate the program.
File::~File() { Abandon(); }

int File::Open(const PString& path, platform::Access access, platform::Share share) {
  Abandon();
  int h = -1;
  int err = platform::TheFiles().OpenFile(path.str(), access, share, &h);
  if (err == platform::dos_error::kOk) handle_ = h;
  return err;
}

int File::Create(const PString& path) {
  Abandon();
  int h = -1;
  int err = platform::TheFiles().CreateFile(path.str(), &h);
  if (err == platform::dos_error::kOk) handle_ = h;
  return err;
}

int File::CreateTemp(const PString& beside, std::string* path) {
  Abandon();
  int h = -1;
  int err = platform::TheFiles().CreateTempFile(beside.str(), &h, path);
  if (err == platform::dos_error::kOk) handle_ = h;
  return err;
}

int File::OpenLock(const PString& path) {
  Abandon();
  int h = -1;
  int err = platform::TheFiles().OpenLockFile(path.str(), &h);
  if (err == platform::dos_error::kOk) handle_ = h;
  return err;
}

void File::Abandon() {
  if (handle_ >= 0) platform::TheFiles().CloseFile(handle_);
  handle_ = -1;
}

void File::Close() {
  int h = handle_;
  handle_ = -1;
  CheckIo(platform::TheFiles().CloseFile(h));
}

bool OpenFirst(std::initializer_list<PString> paths, platform::Access access, platform::Share share,
               File* file) {
  for (const PString& p : paths) {
    if (p.empty()) continue;
    if (file->Open(p, access, share) == platform::dos_error::kOk) return true;
  }
  return false;
}

std::size_t ReadUpTo(const File& file, uint8_t* buf, std::size_t n) {
  // The host's read comes back short only at the end of the file: one is
  // all it takes, and another would only find the end again.
  std::size_t got = 0;
  CheckIo(platform::TheFiles().ReadFile(file.Handle(), buf, n, &got));
  return got;
}

namespace {
bool IsAbsolute(const PString& path) {
  return path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':');
}
}  // namespace

PString FullPath(const PString& path) {
  if (IsAbsolute(path)) return path;
  return AddBackslash(PString(std::string_view(platform::TheFiles().CurrentDir()))) + path;
}

std::optional<PString> WholeFullPath(const PString& path) {
  if (IsAbsolute(path)) return path;
  std::string full = platform::TheFiles().CurrentDir();
  if (full.empty() || (full.back() != '/' && full.back() != '\\')) full += '/';
  full += path.view();
  if (full.size() > PString::kCapacity) return std::nullopt;
  return PString(std::string_view(full));
}

int LineReader::Next() {
  int c = Peek();
  if (c >= 0) ++pos_;
  return c;
}

int LineReader::Peek() {
  if (pos_ == end_) {
    if (eof_) return -1;
    pos_ = 0;
    end_ = 0;
    std::size_t got = 0;
    CheckIo(platform::TheFiles().ReadFile(handle_, buf_, sizeof buf_, &got));
    if (got == 0) {
      eof_ = true;
      return -1;
    }
    end_ = got;
  }
  if (buf_[pos_] == 26) {  // ^Z: the end of a DOS text
    eof_ = true;
    end_ = pos_;
    return -1;
  }
  return buf_[pos_];
}

bool LineReader::ReadLine(PString* line, std::size_t maxLength) {
  line->clear();
  if (Peek() < 0) return false;
  for (int c = Next(); c >= 0; c = Next()) {
    if (c == '\r') {
      // Peek may refill the buffer here, so a CR LF pair split between two blocks still ends just
      // one line.
      if (Peek() == '\n') Next();
      break;
    }
    if (c == '\n') break;
    if (line->size() < maxLength) line->push_back(static_cast<uint8_t>(c));
  }
  return true;
}

}  // namespace bbsfiles

}  // namespace qova::rt
