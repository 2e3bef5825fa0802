// The door's own process and the programs it runs: its path, name and
// environment, its standard streams, child programs, random numbers and
// the program's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qova::rt {

namespace platform {

// The program's own standard streams.
enum class Stream { kOutput, kError };

// A child program and how to run it.
struct ChildCommand {
  std::string program;             // as the door spelled it (DOS name or host path)
  std::vector<std::string> args;   // argv[1..], each exactly one argument
  bool interactiveShell = false;   // the command interpreter with no parameters
};

class HostProcess {
 public:
  virtual ~HostProcess() = default;

  // ---- The program --------------------------------------------------------
  // The program's own full path, as it was started: through a symbolic link
  // (a door directory of its own), the link's path, not the file it names.
  virtual std::string ProgramPath() = 0;
  // The environment variable's value (possibly empty); nothing when unset.
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // Writes text (UTF-8) to standard output or standard error as it is, at
  // once: the command line's answers and the reasons a headless door stops.
  // A hint: a stream that is closed loses the text.
  virtual void WriteStream(Stream stream, const std::string& text) = 0;

  // ---- Child programs -----------------------------------------------------
  // Runs a child with the door's environment and current directory, its
  // standard files on the sysop's terminal (the screen given up first and
  // taken back after) or /dev/null when headless; the caller's line stays
  // open and inheritable. Returns once the child has ended; a stop request
  // meanwhile is passed on to the child once, and the wait goes on, so no
  // program of the door's is left running on the caller's line. Returns
  // false when it could not be started (and says so on standard error for
  // the sysop). The command stays the caller's.
  virtual bool RunChild(const ChildCommand& command) = 0;

  // ---- Random numbers -----------------------------------------------------
  // Random numbers from a generator the door seeds once from the clock.
  virtual void SeedRandom(uint32_t seed) = 0;
  virtual uint32_t Random(uint32_t below) = 0;

  // ---- The program's end --------------------------------------------------
  // Ends the program at once with exitCode, the host's own ending done as
  // when it is destroyed (the sysop's terminal put back). For a door whose
  // call has ended (the exit handler has run) while its code went on. The
  // default ends the process and nothing more.
  [[noreturn]] virtual void EndProgram(int exitCode);

  // ---- The door's name ----------------------------------------------------
  // The name the door goes by on every line it writes to standard error
  // ("rumour: ..."): the program's own name unless the door names itself.
  // A name from the command line is the starter's: at most 64 bytes kept,
  // each one that is not printable ASCII shown as '?'.
  void SetProgramName(std::string name) {
    if (name.size() > 64) name.resize(64);
    for (char& c : name)
      if (c < 0x20 || c > 0x7E) c = '?';
    programName_ = std::move(name);
  }
  const std::string& ProgramName() const { return programName_; }
  // One line for the sysop on standard error, "NAME: line".
  void TellStandardError(const std::string& line) { WriteStream(Stream::kError, programName_ + ": " + line + "\n"); }

 protected:
  std::string programName_ = "door";
};

// The installed host's process (see host.h).
HostProcess& TheProcess();

}  // namespace platform

}  // namespace qova::rt
