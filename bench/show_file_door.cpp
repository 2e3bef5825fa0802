// A door that shows one text file to the caller and ends: what
// bench_display_file runs as a BBS would, so the figure is the whole path a
// text file takes to a caller's line (file reads, the console, the local
// screen kept even when headless, the port layer and the line's driver).
// The file is the one BENCH_TEXT_FILE names; shown without paging.
#include <qova/door.h>

#include <cstdlib>

int main() {
  return qova::RunDoor([] {
    qova::StartDoor();
    const char* file = std::getenv("BENCH_TEXT_FILE");
    qova::ShowTextFile(file ? file : "", {}, false);
  });
}
