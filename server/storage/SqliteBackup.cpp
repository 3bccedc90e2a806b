/*
 * Copies a database into a scratch file and vets the result before it takes the target's name.
 * Each function reports through an optional string, where nullopt means success and text says what
 * went wrong. The copy and the check use separate connections, so the check sees the file as a
 * later reader would open it. A failed copy, check, sync or rename removes the scratch file again.
 */
#include "storage/SqliteBackup.h"

#include <sqlite3.h>

#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace lx::server {

namespace fs = std::filesystem;

namespace {

// Closes on every way out, including a failed open, which can still leave a handle to be freed;
// closing null does nothing.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

std::optional<std::string> Open(const std::string& path, int flags, Handle& h) {
    if (sqlite3_open_v2(path.c_str(), &h.db, flags, nullptr) != SQLITE_OK)
        return "cannot open " + path + ": " + (h.db ? sqlite3_errmsg(h.db) : "out of memory");
    sqlite3_busy_timeout(h.db, 5000);
    return std::nullopt;
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The empty suffix removes the file itself. The others matter as much: SQLite would take a
// leftover log or journal for part of the new file. Files that do not exist are no error.
void RemoveWithSidecars(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path + suffix, ec);
}

}  // namespace

std::optional<std::string> CheckSqliteBackup(const std::string& path) {
    Handle h;
    if (auto err = Open(path, SQLITE_OPEN_READONLY, h)) return err;
    std::string result;
    // Leaves the first column of the first row in result, or an empty string when there is no row
    // or the value is NULL.
    auto query = [&](const char* sql) -> std::optional<std::string> {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(h.db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return path + " is not a lexorra-server database: " + sqlite3_errmsg(h.db);
        result.clear();
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return std::nullopt;
    };
    if (auto err = query("PRAGMA quick_check")) return err;
    if (result != "ok") return path + " is damaged: " + result;
    if (auto err = query("SELECT MAX(version) FROM schema_migrations")) return err;
    // MAX over an empty table still yields one row, holding NULL, so a database without a recorded
    // migration ends here.
    if (result.empty()) return path + " holds no schema";
    return std::nullopt;
}

std::optional<std::string> CopySqliteDatabase(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::exists(from, ec)) return "no database at " + from;
    const std::string tmp = to + ".partial";
    RemoveWithSidecars(tmp);
    {
        // The block ends both connections before the check opens the file and the rename moves it.
        Handle src, dst;
        if (auto err = Open(from, SQLITE_OPEN_READWRITE, src)) return err;
        if (auto err = Open(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, dst)) return err;
        sqlite3_backup* backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
        if (!backup) return std::string("cannot start the backup: ") + sqlite3_errmsg(dst.db);
        int rc = SQLITE_OK;
        // A busy or locked source (a writer between its transactions, a checkpoint restarting the
        // log) clears in moments; -1 copies everything in one read transaction.
        for (int attempt = 0; attempt < 100; ++attempt) {
            rc = sqlite3_backup_step(backup, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
            sqlite3_sleep(50);
        }
        // Finishing frees the backup object and has to come before its connections close; rc keeps
        // the step's result for the test below.
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            const std::string why = sqlite3_errstr(rc);
            RemoveWithSidecars(tmp);
            return "the backup failed: " + why;
        }
        // The copy keeps the source's WAL mode; fold its log into the file so it stands alone.
        sqlite3_exec(dst.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    if (auto err = CheckSqliteBackup(tmp)) {
        RemoveWithSidecars(tmp);
        return err;
    }
    // The content must reach the disk before the name does, or a crash could leave the target
    // pointing at an incomplete file.
    if (!SyncFile(tmp) || ::rename(tmp.c_str(), to.c_str()) != 0) {
        RemoveWithSidecars(tmp);
        return "cannot write " + to;
    }
    // Made absolute first because a bare name such as "copy.db" has an empty parent path, which
    // could not be opened for the sync.
    const fs::path parent = fs::absolute(to, ec).parent_path();
    SyncFile(parent.string());  // the rename itself
    return std::nullopt;
}

}  // namespace lx::server
