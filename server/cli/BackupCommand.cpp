/*
 * Copies a SQLite database out to a backup file and back in again, as two commands that return an
 * exit status. Both read their options through CommandArgs, refuse a PostgreSQL URL and leave the
 * copying to CopySqliteDatabase. Neither writes over an existing file: the target is checked
 * before the copy starts.
 */
#include "cli/BackupCommand.h"

#include "cli/CommandArgs.h"
#include "storage/SqliteBackup.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace lx::server {

namespace fs = std::filesystem;

namespace {

bool IsPostgres(const std::string& url) { return url.rfind("postgres", 0) == 0; }

int Fail(const std::string& what) {
    std::fprintf(stderr, "lexorra-server: %s\n", what.c_str());
    return 1;
}

}  // namespace

int RunBackup(const std::vector<std::string>& args) {
    CommandArgs a;
    if (auto err = CommandArgs::Parse(args, {"--to"}, {}, a)) return Fail(*err + "\nusage: lexorra-server backup --data-dir DIR --to FILE");
    const std::string to = a.Value("--to");
    // Value gives an empty text for a missing option, so this refuses both no --to and an empty
    // one.
    if (to.empty()) return Fail("backup wants --to FILE");
    const std::string url = a.server.DatabaseUrl();
    if (IsPostgres(url)) return Fail("the database is PostgreSQL: back it up with pg_dump (docs/server-operations.md)");
    std::error_code ec;
    if (fs::exists(to, ec)) return Fail(to + " exists; back up to a new file");
    // The steady clock keeps the printed duration right even if the wall clock is set meanwhile.
    const auto start = std::chrono::steady_clock::now();
    if (auto err = CopySqliteDatabase(url, to)) return Fail(*err);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("backed up %s to %s (%llu bytes, %.2f s)\n", url.c_str(), to.c_str(),
                static_cast<unsigned long long>(fs::file_size(to, ec)), seconds);
    return 0;
}

int RunRestore(const std::vector<std::string>& args) {
    CommandArgs a;
    if (auto err = CommandArgs::Parse(args, {"--from"}, {}, a))
        return Fail(*err + "\nusage: lexorra-server restore --from FILE --data-dir DIR");
    const std::string from = a.Value("--from");
    if (from.empty()) return Fail("restore wants --from FILE");
    const std::string url = a.server.DatabaseUrl();
    if (IsPostgres(url)) return Fail("the database is PostgreSQL: restore it with pg_restore (docs/server-operations.md)");
    // The backup is examined before the target is touched, so a bad file leaves no new folder or
    // database behind.
    if (auto err = CheckSqliteBackup(from)) return Fail(*err);
    std::error_code ec;
    // Only into a place without a database: a restore never overwrites what a server may be using.
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(url + suffix, ec)) return Fail(url + suffix + " exists; restore into an empty data folder");
    // Made absolute first because a bare file name such as "x.db" has an empty parent path, while
    // its absolute form has the current folder.
    fs::create_directories(fs::absolute(url, ec).parent_path(), ec);
    if (auto err = CopySqliteDatabase(from, url)) return Fail(*err);
    std::printf("restored %s into %s\n", from.c_str(), url.c_str());
    return 0;
}

}  // namespace lx::server
