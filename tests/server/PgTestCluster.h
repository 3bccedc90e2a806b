#pragma once
// The private PostgreSQL cluster the server tests run against (tests/server/pg-cluster.sh).
#include <libpq-fe.h>

#include <fstream>
#include <random>
#include <string>

namespace lx::server::test {

// The cluster's URL, or "" when it is not running (no PostgreSQL binaries here).
inline std::string PgBaseUrl() {
    std::ifstream in(LEXORRA_PG_STATE "/url");
    std::string url;
    std::getline(in, url);
    return url;
}

// A fresh schema on the test cluster, so each test starts from an empty database.
inline std::string FreshPgSchema(const std::string& base) {
    static std::mt19937_64 rng(std::random_device{}());
    const std::string schema = "t" + std::to_string(rng() % 1000000000000ULL);
    PGconn* c = PQconnectdb(base.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        PQfinish(c);
        return "";
    }
    PQclear(PQexec(c, ("CREATE SCHEMA " + schema).c_str()));
    PQfinish(c);
    return base + "?options=-csearch_path%3D" + schema;
}

}  // namespace lx::server::test

// In a test's SetUp: `into` becomes a fresh schema's URL on the test cluster, or the test is
// skipped where no cluster runs.
#define LEXORRA_FRESH_PG_DATABASE(into)                                           \
    do {                                                                           \
        const std::string base_ = ::lx::server::test::PgBaseUrl();                \
        if (base_.empty()) GTEST_SKIP() << "no PostgreSQL test cluster";           \
        into = ::lx::server::test::FreshPgSchema(base_);                           \
        ASSERT_FALSE(into.empty()) << "cannot reach " << base_;                    \
    } while (0)
