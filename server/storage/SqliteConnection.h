#pragma once
#include "storage/Database.h"

#include <map>

struct sqlite3;
struct sqlite3_stmt;

namespace lx::server {

class SqliteConnection : public DbConnection {
public:
    // Copied: pages are read into the connection's cache. Mapped: read from a memory map of the
    // file, for the writer's connection, whose map no other writer keeps dropping.
    enum class Reads { Copied, Mapped };
    explicit SqliteConnection(const std::string& path, Reads reads = Reads::Copied);
    ~SqliteConnection() override;
    std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params = {}) override;
    void ExecScript(const std::string& sql) override;
    std::int64_t Changes() override;
    sqlite3* Handle() const { return _db; }

private:
    sqlite3_stmt* Prepared(const std::string& sql);
    [[noreturn]] void Fail(int rc, const std::string& what);
    sqlite3* _db = nullptr;
    std::map<std::string, sqlite3_stmt*> _statements;
};

}  // namespace lx::server
