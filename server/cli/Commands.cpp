/*
 * Hands the arguments after a known first word to its command and returns the exit status, or
 * nothing when the first word is not a command.
 */
#include "cli/Commands.h"

#include "cli/AdminCommand.h"
#include "cli/BackupCommand.h"

#include <string>
#include <vector>

namespace lx::server {

std::optional<int> RunCommand(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string command = argv[1];
    // With argc 2 both ends are equal and the list is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "backup") return RunBackup(args);
    if (command == "restore") return RunRestore(args);
    if (command == "admin") return RunAdmin(args);
    return std::nullopt;
}

}  // namespace lx::server
