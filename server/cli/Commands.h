#pragma once
#include <optional>

namespace lx::server {

// The operator's commands beside the server: `backup`, `restore` and `admin …`. Returns the exit
// status when argv names one of them, nothing when it is the server's own command line.
std::optional<int> RunCommand(int argc, char** argv);

}  // namespace lx::server
