#pragma once
#include "storage/PostgresConnection.h"
#include "storage/Storage.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lx::server {

// Score writes on PostgreSQL, many to a statement. Writes that arrive together are sent as one
// multi-row best-score upsert, which commits once, instead of a statement, a round trip and a
// commit each. A caller is answered after that statement has committed. Within a statement the
// rows go in owner order, so batches of several servers never wait on each other in a circle;
// a batch that fails for any reason is retried one write at a time, so each caller gets its own
// answer.
class PostgresRecordWriter {
public:
    struct Write {
        Write(const std::string& leaderboard, const std::string& ownerId, std::int64_t score, std::int64_t subscore,
              std::int64_t nowMicros)
            : leaderboard(leaderboard), ownerId(ownerId), score(score), subscore(subscore), nowMicros(nowMicros) {}
        const std::string& leaderboard;
        const std::string& ownerId;
        std::int64_t score, subscore, nowMicros;
        LeaderboardRecord result{};
        bool changed = false;  // the stored best is now this write's
        std::exception_ptr error;
        std::atomic<std::uint32_t> done{0};
    };

    PostgresRecordWriter(std::string url, int threads, ScoreRiseBound rise = {});
    ~PostgresRecordWriter();
    void Run(Write& write);  // returns once the write is committed, or its error is set

    static constexpr size_t kMaxBatch = 64;

private:
    void Loop();
    void RunBatch(PostgresConnection& db, std::vector<Write*>& batch);
    void RunOne(DbConnection& db, Write& w) const;

    std::string _url;
    const ScoreRiseBound _rise;
    const std::string _upsert;  // one row
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Write*> _queue;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace lx::server
