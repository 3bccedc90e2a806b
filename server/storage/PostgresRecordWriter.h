#pragma once
#include "storage/PostgresConnection.h"
#include "storage/Storage.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lx::server {

// Score writes on PostgreSQL, many to a statement. Writes that arrive together are sent as one
// multi-row best-score upsert, which commits once, instead of a statement, a round trip and a
// commit each. A caller is answered after that statement has committed. Within a statement the
// rows go in owner order, so batches of several servers never wait on each other in a circle;
// a batch that fails for any reason is retried one write at a time, so each caller gets its own
// answer. Nobody waits for a write: its `done` is called on the writer's thread.
class PostgresRecordWriter {
public:
    struct Write {
        Write(std::string leaderboard, std::string ownerId, std::int64_t score, std::int64_t subscore,
              std::int64_t nowMicros)
            : leaderboard(std::move(leaderboard)), ownerId(std::move(ownerId)), score(score), subscore(subscore),
              nowMicros(nowMicros) {}
        std::string leaderboard, ownerId;
        std::int64_t score, subscore, nowMicros;
        bool offBoard = false;  // a hidden player's, written alone to the table of hidden records
        LeaderboardRecord result{};
        bool changed = false;  // the stored best is now this write's
        std::exception_ptr error;
        // Once the write is committed, or its error set; it must not block (the batch's other
        // callers wait behind it).
        std::function<void(Write&)> done;
    };

    PostgresRecordWriter(std::string url, int threads, ScoreRiseBound rise = {});
    ~PostgresRecordWriter();
    // Queues the write and returns at once; once the writer is closing, it is answered at once.
    void Submit(std::unique_ptr<Write> write);

    static constexpr size_t kMaxBatch = 64;

private:
    void Loop();
    void RunBatch(PostgresConnection& db, const std::vector<Write*>& all);
    void RunOne(DbConnection& db, Write& w) const;

    std::string _url;
    const ScoreRiseBound _rise;
    const std::string _upsert, _hiddenUpsert;  // one row
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Write*> _queue;
    bool _stopping = false;
    std::vector<std::thread> _threads;
};

}  // namespace lx::server
