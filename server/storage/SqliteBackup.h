#pragma once
#include <optional>
#include <string>

namespace lx::server {

// Copies of a live SQLite database through SQLite's online backup API. The copy is written under
// a temporary name beside `to`, synced, checked and renamed into place, so `to` is either absent
// or whole. Returns an error text on failure.
//
// The whole copy runs in one read transaction (a single backup step): in WAL mode that reads one
// moment of the database while the server goes on writing beside it, and every write committed
// before the copy began is in it. Copying in smaller steps would start over whenever another
// process writes, which a busy server always does.
std::optional<std::string> CopySqliteDatabase(const std::string& from, const std::string& to);

// A file that SQLite opens, that passes quick_check and that holds this server's schema.
std::optional<std::string> CheckSqliteBackup(const std::string& path);

}  // namespace lx::server
