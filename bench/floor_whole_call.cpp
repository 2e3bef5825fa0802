// The floor of a whole call: a C program that makes the rumour door's call
// with the same bytes, the same save and the same pauses, on the bare
// system calls. bench_whole_call records what the door sent between the
// caller's keys and writes it as a script (FLOOR_SCRIPT names it); this
// program reads the node's EXITINFO.BBS (FLOOR_EXITINFO names it), plays
// the script on its line (descriptor 3) and writes EXITINFO.BBS back, as a
// door must. Each step of
// the script is one letter and a 32-bit count (host order):
//   W n bytes   write the n bytes to the line
//   R n         read n bytes from the line (the caller's keys)
//   P n         sleep n milliseconds
//   S n bytes   save the n bytes as a line of the store FLOOR_STORE/RUMOUR.DAT:
//               the lock on RUMOUR.LCK, the store read, a new file written and
//               flushed, renamed over the store, the lock given back and the
//               directory flushed
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace {

char gScript[1 << 20];
char gStore[1 << 16];
char gExitInfo[4096];

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool ReadKeys(std::size_t n) {
  char keys[256];
  while (n > 0) {
    const ssize_t r = ::read(3, keys, n < sizeof keys ? n : sizeof keys);
    if (r <= 0) return false;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

void Sleep(uint32_t ms) {
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&t, &t) != 0) {
  }
}

// A path in the store's directory.
const char* StorePath(const char* dir, const char* name, char* out, std::size_t room) {
  ::snprintf(out, room, "%s/%s", dir, name);
  return out;
}

bool Save(const char* dir, const char* line, std::size_t n) {
  char lockPath[4096], storePath[4096], newPath[4096];
  const int lock = ::open(StorePath(dir, "RUMOUR.LCK", lockPath, sizeof lockPath), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return false;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(lock, F_OFD_SETLKW, &whole) != 0) return false;
  std::size_t kept = 0;
  const int store = ::open(StorePath(dir, "RUMOUR.DAT", storePath, sizeof storePath), O_RDONLY | O_CLOEXEC);
  if (store >= 0) {
    struct stat st {};
    if (::fstat(store, &st) == 0 && st.st_size > 0) {
      const ssize_t r = ::read(store, gStore, sizeof gStore - n - 2);
      kept = r > 0 ? static_cast<std::size_t>(r) : 0;
    }
    ::close(store);
  }
  ::memcpy(gStore + kept, line, n);
  ::memcpy(gStore + kept + n, "\r\n", 2);
  const int out = ::open(StorePath(dir, "RUMOUR.NEW", newPath, sizeof newPath), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || !WriteAll(out, gStore, kept + n + 2) || ::fsync(out) != 0) return false;
  ::close(out);
  if (::rename(newPath, storePath) != 0) return false;
  ::close(lock);  // gives the lock back
  const int d = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return false;
  ::fsync(d);
  ::close(d);
  return true;
}

}  // namespace

int main() {
  const char* scriptPath = ::getenv("FLOOR_SCRIPT");
  const char* storeDir = ::getenv("FLOOR_STORE");
  const char* exitInfo = ::getenv("FLOOR_EXITINFO");
  if (!scriptPath || !storeDir || !exitInfo) return 2;
  int fd = ::open(scriptPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  const ssize_t size = ::read(fd, gScript, sizeof gScript);
  ::close(fd);
  if (size <= 0) return 1;

  fd = ::open(exitInfo, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  const ssize_t info = ::read(fd, gExitInfo, sizeof gExitInfo);
  ::close(fd);
  if (info <= 0) return 1;

  for (std::size_t at = 0; at + 5 <= static_cast<std::size_t>(size);) {
    const char step = gScript[at];
    uint32_t n = 0;
    ::memcpy(&n, gScript + at + 1, 4);
    at += 5;
    const bool carriesBytes = step == 'W' || step == 'S';
    if (carriesBytes && at + n > static_cast<std::size_t>(size)) return 1;
    bool ok = true;
    switch (step) {
      case 'W': ok = WriteAll(3, gScript + at, n); break;
      case 'R': ok = ReadKeys(n); break;
      case 'P': Sleep(n); break;
      case 'S': ok = Save(storeDir, gScript + at, n); break;
      default: return 1;
    }
    if (!ok) return 1;
    if (carriesBytes) at += n;
  }

  fd = ::open(exitInfo, O_WRONLY | O_CLOEXEC);
  if (fd < 0 || !WriteAll(fd, gExitInfo, static_cast<std::size_t>(info))) return 1;
  ::close(fd);
  return 0;
}
