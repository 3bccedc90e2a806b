// Seeds a lexorra-server database with N players, each with a star total on "global", and writes
// session tokens for a sample of them (signed with LEXORRA_SIGNING_KEY) for the load scripts, each
// line "TOKEN SCORE" with the player's seeded best.
//   lexorra-seed-players DATABASE_URL N TOKENS_FILE [SAMPLE]
#include "auth/TokenSigner.h"
#include "storage/PostgresConnection.h"
#include "storage/SqliteConnection.h"
#include "storage/Storage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

using namespace lx::server;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DATABASE_URL N TOKENS_FILE [SAMPLE]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const long n = std::atol(argv[2]);
    const long sample = argc > 4 ? std::atol(argv[4]) : 20000;
    const char* key = std::getenv("LEXORRA_SIGNING_KEY");
    if (!key) {
        std::fprintf(stderr, "LEXORRA_SIGNING_KEY is not set\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    {
        Storage schema(url, 1);
        schema.Migrate();
    }
    const bool pg = url.rfind("postgres", 0) == 0;
    std::unique_ptr<DbConnection> db;
    if (pg) db = std::make_unique<PostgresConnection>(url);
    else db = std::make_unique<SqliteConnection>(url);
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> stars(0, 5000);
    const std::int64_t now = Storage::NowMicros();
    std::ofstream tokens(argv[3]);
    const TokenSigner signer(key);
    const long batch = 500;
    for (long base = 0; base < n; base += batch) {
        const long count = std::min(batch, n - base);
        std::string users = "INSERT INTO users (id, custom_id, username, username_lower, display_name, avatar_url, "
                            "create_time, update_time) VALUES ";
        std::string records = "INSERT INTO leaderboard_records (leaderboard, owner_id, score, subscore, reach_key, "
                              "create_time, update_time) VALUES ";
        std::vector<DbValue> up, rp;
        for (long i = 0; i < count; ++i) {
            const long k = base + i;
            char id[48];
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012ld", k);
            const std::string name = "p" + std::to_string(k);
            users += i ? ", (?, ?, ?, ?, NULL, 'avatar_1', ?, ?)" : "(?, ?, ?, ?, NULL, 'avatar_1', ?, ?)";
            up.insert(up.end(), {std::string(id), "bench-" + std::to_string(k), name, name, now / 1000000, now / 1000000});
            records += i ? ", ('global', ?, ?, 0, ?, ?, ?)" : "('global', ?, ?, 0, ?, ?, ?)";
            const std::int64_t score = stars(rng);
            rp.insert(rp.end(), {std::string(id), score, -(now + k), now / 1000000, now / 1000000});
            if (k % std::max(1L, n / sample) == 0)
                tokens << signer.Issue(id, "session", 7 * 24 * 3600) << ' ' << score << "\n";
        }
        if (base % 100000 == 0) db->ExecScript("BEGIN");
        db->Query(users, up);
        db->Query(records, rp);
        if ((base + batch) % 100000 == 0 || base + batch >= n) db->ExecScript("COMMIT");
    }
    if (pg) {
        // Each batch rewrote every score's count row, within transactions too long for the
        // versions to be pruned: compact it as players arriving one at a time would leave it.
        db->ExecScript("VACUUM FULL leaderboard_score_counts, leaderboard_band_counts");
        db->ExecScript("ANALYZE");
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seeded %ld players in %.1f s\n", n, s);
    return 0;
}
