#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "storage/SqliteConnection.h"

namespace lx::server {

// SQLite takes one writer at a time, so every write of the process runs here, on one connection
// and one thread. Writes that queue while a transaction commits go together into the next one
// (group commit): a burst of writers costs one commit instead of one each, and nobody convoys on
// a lock. A caller is answered only once the transaction holding its write has committed, under
// the connection's usual synchronous setting.
//
// The writer thread never checkpoints: a sync can take a few hundred milliseconds on a busy disk,
// and every queued write would wait for it. Checkpoints run on a thread of their own, which also
// syncs the database file after each pass (SQLite syncs it only in the pass that copies the log
// to its end, which would then sync everything copied since the last such pass).
//
// The log starts over only when a pass has copied all of it and no write came in between, which
// a writer that never pauses never allows. So once the log is past restartFrames, right after a
// quick pass (the disk syncs fast just now) that left at most finalGapFrames to copy, the writer
// holds its next batch for at most restartWait while the checkpointer copies the rest; if that
// pass is slow, the writer goes on and tries again after a later pass. Only a log past
// forceRestartFrames makes the writer wait for as long as it takes, which bounds the -wal file.
//
// Waking a batch's callers (one wake-up each) took about a third of the writer's time, so a third
// thread does it while the writer goes on with the next batch.
class SqliteWriter {
public:
    // A write: it may run several statements; its effects commit or fail together. It runs on
    // the writer's thread while Run waits, so it may fill the caller's locals.
    using Job = std::function<void(DbConnection&)>;

    struct Limits {
        int checkpointFrames = 4000;                  // new frames that call for a pass (16 MB of 4 KB pages)
        int restartFrames = 16384;                    // a log this long should start over (64 MB)
        int finalGapFrames = 1024;                    // at most this much left for the pass the writer awaits
        int forceRestartFrames = 262144;              // the longest the log may grow (1 GB)
        std::chrono::microseconds restartWait{5000};  // the longest the writer holds for a restart
        std::chrono::microseconds quickPass{4000};    // a pass this quick shows syncs are quick
    };

    explicit SqliteWriter(const std::string& path);
    SqliteWriter(const std::string& path, Limits limits);
    ~SqliteWriter();  // finishes the queued writes
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    // Runs job in the next transaction and returns once that transaction has committed; rethrows
    // the job's own failure (its statements are undone, the rest of the batch is not) or the
    // commit's.
    void Run(const Job& job);

private:
    struct Pending {
        const Job* job;
        std::exception_ptr error;
    };
    void WriteLoop();
    void RunBatch(const std::vector<Pending*>& batch);
    void MaybeRestartLog();
    void CheckpointLoop();
    void AnswerLoop();
    void SyncDatabaseFile();
    static int OnWalCommit(void* self, struct sqlite3*, const char*, int frames);

    const Limits _limits;
    SqliteConnection _db;
    SqliteConnection _checkpointDb;
    std::mutex _mutex;
    std::condition_variable _wake, _checkpointWake, _passDone;
    std::vector<Pending*> _queue;  // at most one per request thread
    std::uint32_t _filling = 1;    // the number the queued batch will run as
    // The last batch of each parity that finished: a batch's callers all wait on one word and
    // are woken together, while the callers queued for the next batch sleep on.
    std::atomic<std::uint32_t> _finished[2] = {0, ~0u};
    // Bumped after each batch for the answering thread, which wakes the callers of _finished.
    std::atomic<std::uint32_t> _answered{0};
    std::atomic<bool> _answerLast{false};  // the writer has stopped: one more round, then end
    bool _stopping = false;
    // The checkpointer's state, under _mutex.
    bool _checkpointDue = false, _finalPassWanted = false, _checkpointing = false;
    std::uint64_t _passes = 0;                        // passes finished
    int _logFrames = 0;                               // frames in the log after the last commit
    int _backfilled = 0;                              // frames of the log copied to the database
    std::chrono::steady_clock::duration _lastPass{};  // how long the last pass took
    std::thread _writer, _checkpointer, _answerer;
};

}  // namespace lx::server
