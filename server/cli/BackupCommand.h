#pragma once
#include <string>
#include <vector>

namespace lx::server {

// `lexorra-server backup --data-dir DIR --to FILE`: a consistent copy of the live SQLite database.
int RunBackup(const std::vector<std::string>& args);
// `lexorra-server restore --from FILE --data-dir DIR`: a backup into a data folder without a database.
int RunRestore(const std::vector<std::string>& args);

}  // namespace lx::server
