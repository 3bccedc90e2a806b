/*
 * Declares the PostgreSQL form of DbConnection, which owns one libpq handle and the names of the
 * statements prepared on it.
 */
#pragma once
#include "storage/Database.h"

#include <map>

// Declared here so that includers do not need the libpq header.
struct pg_conn;

namespace lx::server {

class PostgresConnection : public DbConnection {
public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;
    std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params = {}) override;
    void ExecScript(const std::string& sql) override;
    std::int64_t Changes() override { return _changes; }
    bool Broken() const override;

private:
    pg_conn* _conn = nullptr;
    // Valid for this connection only, since prepared statements belong to the server session.
    std::map<std::string, std::string> _prepared;  // SQL text -> statement name
    std::int64_t _changes = 0;
};

}  // namespace lx::server
