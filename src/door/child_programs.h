// Running child programs while the caller stays on line; the door's
// CommandRunner (core/upward.h). A command template asking for the
// application's own launcher (*M) calls the launcher set here, when an
// application has set one; otherwise the host runs the child.
#pragma once

#include <functional>

#include "core/upward.h"
#include "util/pstring.h"

namespace qova::rt {

void RunCommand(const PString& commandTemplate);

// An application's own launcher for child programs (program, parameter text).
using ChildLauncher = std::function<void(const PString& program, const PString& params)>;
// Sets it (empty: none, the host runs every child).
void SetChildLauncher(ChildLauncher launcher);
// A fresh door: no launcher of the application's.
void ResetChildPrograms();

// Running a command as the lower layers ask for it.
class DoorCommandRunner : public CommandRunner {
 public:
  void Run(const PString& commandTemplate) override;
};

}  // namespace qova::rt
