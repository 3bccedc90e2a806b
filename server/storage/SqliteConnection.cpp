#include "storage/SqliteConnection.h"

#include <sqlite3.h>

namespace lx::server {

std::int64_t DbRow::Int(size_t i) const {
    const auto& v = columns.at(i);
    return v ? std::stoll(*v) : 0;
}

SqliteConnection::SqliteConnection(const std::string& path, Reads reads) {
    // SQLite's memory statistics take one process-wide mutex on every allocation, on which the
    // request threads and the writer queue; nothing here reads them. Only possible before SQLite
    // starts, so the first connection of the process does it.
    static const int unused = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)unused;
    int rc = sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw DbError(DbError::Kind::Connection, "cannot open " + path + ": " + msg);
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, 5000);
    // WAL lets readers run beside the one writer; NORMAL sync is durable across process crashes.
    ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
               "PRAGMA cache_size=-16384;");
    // A connection drops its whole mapping whenever it starts a transaction after another one
    // wrote, which beside a busy writer is every read: unmapping under many threads costs more
    // than the copies it saves. Only the writer's connection maps the file.
    if (reads == Reads::Mapped) ExecScript("PRAGMA mmap_size=1073741824;");
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, stmt] : _statements) sqlite3_finalize(stmt);
    if (_db) sqlite3_close(_db);
}

void SqliteConnection::Fail(int rc, const std::string& what) {
    std::string msg = what + ": " + sqlite3_errmsg(_db);
    if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        throw DbError(DbError::Kind::UniqueViolation, msg);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw DbError(DbError::Kind::Busy, msg);
    throw DbError(DbError::Kind::Other, msg);
}

sqlite3_stmt* SqliteConnection::Prepared(const std::string& sql) {
    auto it = _statements.find(sql);
    if (it != _statements.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) Fail(rc, "prepare");
    _statements.emplace(sql, stmt);
    return stmt;
}

std::vector<DbRow> SqliteConnection::Query(const std::string& sql, const std::vector<DbValue>& params) {
    sqlite3_stmt* stmt = Prepared(sql);
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() { sqlite3_reset(s); sqlite3_clear_bindings(s); }
    } reset{stmt};
    for (size_t i = 0; i < params.size(); ++i) {
        int idx = static_cast<int>(i) + 1, rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(params[i])) rc = sqlite3_bind_null(stmt, idx);
        else if (auto* n = std::get_if<std::int64_t>(&params[i])) rc = sqlite3_bind_int64(stmt, idx, *n);
        else {
            const auto& s = std::get<std::string>(params[i]);
            rc = sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) Fail(rc, "bind");
    }
    std::vector<DbRow> rows;
    const int n = sqlite3_column_count(stmt);
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail(rc, "step");
        DbRow row;
        row.columns.reserve(n);
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL) row.columns.emplace_back(std::nullopt);
            else {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.columns.emplace_back(std::string(text, sqlite3_column_bytes(stmt, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteConnection::ExecScript(const std::string& sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        if ((rc & 0xff) == SQLITE_BUSY) throw DbError(DbError::Kind::Busy, msg);
        throw DbError(DbError::Kind::Other, msg);
    }
}

std::int64_t SqliteConnection::Changes() { return sqlite3_changes64(_db); }

}  // namespace lx::server
