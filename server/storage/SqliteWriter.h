#pragma once
#include "storage/SqliteConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lx::server {

// SQLite takes one writer at a time, so every write of the process runs here, on one connection
// and one thread. Writes that queue while a transaction commits go together into the next one
// (group commit): a burst of writers costs one commit instead of one each, and nobody convoys on
// a lock. A caller is answered only once the transaction holding its write has committed, under
// the connection's usual synchronous setting. Checkpoints run on a thread of their own, so a
// commit never waits behind the checkpoint's fsync; only when writes never pause long enough
// for the log to start over does the writer catch up itself, once per kRestartFrames.
class SqliteWriter {
public:
    // A write: it may run several statements; its effects commit or fail together. It runs on
    // the writer's thread while Run waits, so it may fill the caller's locals.
    using Job = std::function<void(DbConnection&)>;

    explicit SqliteWriter(const std::string& path);
    ~SqliteWriter();  // finishes the queued writes
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    // Runs job in the next transaction and returns once that transaction has committed; rethrows
    // the job's own failure (its statements are undone, the rest of the batch is not) or the
    // commit's.
    void Run(const Job& job);

    static constexpr int kCheckpointFrames = 4000;  // about 16 MB of log
    static constexpr int kRestartFrames = 65536;    // about 256 MB of log

private:
    struct Pending {
        const Job* job;
        std::exception_ptr error;
    };
    void WriteLoop();
    void CheckpointLoop();
    void RunBatch(const std::vector<Pending*>& batch);
    static int OnWalCommit(void* self, struct sqlite3*, const char*, int frames);

    SqliteConnection _db;
    SqliteConnection _checkpointDb;
    std::mutex _mutex;
    std::condition_variable _wake, _checkpointWake;
    std::vector<Pending*> _queue;  // at most one per request thread
    std::uint32_t _filling = 1;    // the number the queued batch will run as
    // The last batch of each parity that finished: a batch's callers all wait on one word and
    // are woken together, while the callers queued for the next batch sleep on.
    std::atomic<std::uint32_t> _finished[2] = {0, ~0u};
    bool _stopping = false, _checkpointDue = false;
    std::thread _writer, _checkpointer;
};

}  // namespace lx::server
