#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace lx::server {

// A statement parameter: SQL NULL, an integer or text. Values always travel as parameters,
// never spliced into SQL text.
using DbValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

struct DbRow {
    std::vector<std::optional<std::string>> columns;
    const std::optional<std::string>& operator[](size_t i) const { return columns.at(i); }
    std::string Text(size_t i) const { return columns.at(i).value_or(""); }
    std::int64_t Int(size_t i) const;
};

class DbError : public std::runtime_error {
public:
    enum class Kind { Other, UniqueViolation, Busy, Connection };
    DbError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

// One database connection. SQL is written with '?' placeholders; the PostgreSQL connection
// numbers them. Statements are prepared once per connection and reused.
class DbConnection {
public:
    virtual ~DbConnection() = default;
    virtual std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params = {}) = 0;
    // Runs a script of several statements without parameters (migrations).
    virtual void ExecScript(const std::string& sql) = 0;
    // Number of rows the last Query changed.
    virtual std::int64_t Changes() = 0;
    virtual bool Broken() const { return false; }
};

enum class DbKind { Sqlite, Postgres };

}  // namespace lx::server
