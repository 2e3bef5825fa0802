// The floor of showing a file: reads FILE whole, then writes it to its line
// (descriptor 3) in 4 KB write()s and exits.
//   floor_write_blocks FILE
#include <fcntl.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  std::string bytes;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t n = bytes.size() - at < 4096 ? bytes.size() - at : 4096;
    ssize_t w = ::write(3, bytes.data() + at, n);
    if (w <= 0) return 1;
    at += static_cast<std::size_t>(w);
  }
  return 0;
}
