/*
 * Runs SQL on one libpq connection and turns results into DbRow and failures into DbError. Query
 * prepares each distinct SQL text on first use and afterwards sends only its name and the
 * parameters as text. ExecScript bypasses that cache. Failed results go through Throw, which frees
 * them; on success the calling method does.
 */
#include "storage/PostgresConnection.h"

#include <libpq-fe.h>

#include <cstring>

namespace lx::server {

namespace {

// '?' placeholders become $1, $2, … (our SQL has no '?' inside literals).
std::string Numbered(const std::string& sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') out += "$" + std::to_string(++n);
        else out += c;
    }
    return out;
}

// Takes over res, which may be null when libpq could not make a result; the message then comes
// from the connection. State and message point into res, so both are used before PQclear.
// Serialization failures (40001) and deadlocks (40P01) both become Busy.
[[noreturn]] void Throw(PGresult* res, pg_conn* conn, const std::string& what) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = what + ": " + (res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    DbError::Kind kind = DbError::Kind::Other;
    if (state && std::strcmp(state, "23505") == 0) kind = DbError::Kind::UniqueViolation;
    else if (state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0)) kind = DbError::Kind::Busy;
    else if (PQstatus(conn) != CONNECTION_OK) kind = DbError::Kind::Connection;
    if (res) PQclear(res);
    throw DbError(kind, msg);
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url) {
    _conn = PQconnectdb(url.c_str());
    // The destructor does not run when a constructor throws, so the handle is released here, after
    // its message is copied.
    if (PQstatus(_conn) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(_conn);
        PQfinish(_conn);
        _conn = nullptr;
        while (!msg.empty() && msg.back() == '\n') msg.pop_back();
        // The URL may hold a password: report the failure, not the URL.
        throw DbError(DbError::Kind::Connection, "cannot connect to PostgreSQL: " + msg);
    }
    ExecScript("SET client_min_messages TO warning");
}

PostgresConnection::~PostgresConnection() {
    if (_conn) PQfinish(_conn);
}

bool PostgresConnection::Broken() const { return !_conn || PQstatus(_conn) != CONNECTION_OK; }

std::vector<DbRow> PostgresConnection::Query(const std::string& sql, const std::vector<DbValue>& params) {
    auto it = _prepared.find(sql);
    if (it == _prepared.end()) {
        // Names run q1, q2 and so on. The map grows only after a successful prepare, so a failed
        // one does not use up its name.
        std::string name = "q" + std::to_string(_prepared.size() + 1);
        PGresult* res = PQprepare(_conn, name.c_str(), Numbered(sql).c_str(), 0, nullptr);
        if (PQresultStatus(res) != PGRES_COMMAND_OK) Throw(res, _conn, "prepare");
        PQclear(res);
        it = _prepared.emplace(sql, name).first;
    }
    // Sized up front so the strings never move: values keeps pointers into them. A null parameter
    // leaves its pointer null, which libpq sends as SQL NULL.
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
        if (auto* n = std::get_if<std::int64_t>(&params[i])) text[i] = std::to_string(*n);
        else if (auto* s = std::get_if<std::string>(&params[i])) text[i] = *s;
        else continue;
        values[i] = text[i].c_str();
    }
    PGresult* res = PQexecPrepared(_conn, it->second.c_str(), static_cast<int>(params.size()), values.data(),
                                   nullptr, nullptr, 0);
    ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) Throw(res, _conn, "query");
    const char* changed = PQcmdTuples(res);
    // Commands without a row count give an empty string, stored as 0.
    _changes = (changed && *changed) ? std::atoll(changed) : 0;
    std::vector<DbRow> rows;
    const int nrows = PQntuples(res), ncols = PQnfields(res);
    rows.reserve(nrows);
    for (int r = 0; r < nrows; ++r) {
        DbRow row;
        row.columns.reserve(ncols);
        for (int c = 0; c < ncols; ++c) {
            // PQgetvalue returns an empty string for NULL too, so only this test tells them apart.
            if (PQgetisnull(res, r, c)) row.columns.emplace_back(std::nullopt);
            else row.columns.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
        }
        rows.push_back(std::move(row));
    }
    PQclear(res);
    return rows;
}

void PostgresConnection::ExecScript(const std::string& sql) {
    // PQexec runs a multi-statement script as one transaction unless the script has its own BEGIN
    // or COMMIT.
    PGresult* res = PQexec(_conn, sql.c_str());
    ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) Throw(res, _conn, "exec");
    PQclear(res);
}

}  // namespace lx::server
