#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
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
// Answering a batch's callers (a wake-up or a hand-off each) took about a third of the writer's
// time, so a third thread does it while the writer goes on with the next batch.
class SqliteWriter {
public:
    // A write: it may run several statements; its effects commit or fail together. It runs on
    // the writer's thread while Run waits, so it may fill the caller's locals.
    using Job = std::function<void(DbConnection&)>;

    // A write whose caller does not wait for it: Run fills it on the writer's thread, then Done
    // follows on the answering thread once its transaction has committed (error null) or the
    // write has failed. Done must not block: every later answer waits behind it.
    class Task {
    public:
        virtual ~Task() = default;
        virtual void Run(DbConnection& db) = 0;
        virtual void Done(std::exception_ptr error) noexcept = 0;
    };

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
    // Queues the task for the next transaction and returns at once; the writer owns it from here.
    // Once the writer is closing, the task is answered at once with a DbError.
    void Submit(std::unique_ptr<Task> task);

private:
    struct Pending {
        Task* task;
        bool owned;  // Submit's, deleted once answered; Run's lives on its caller's stack
        std::exception_ptr error;
    };
    void Queue(Pending pending);
    void WriteLoop();
    void RunBatch(std::vector<Pending>& batch);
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
    std::vector<Pending> _queue;
    bool _stopping = false;
    // Batches that have committed (or failed), for the answering thread.
    std::mutex _answerMutex;
    std::condition_variable _answerWake;
    std::vector<Pending> _answers;
    bool _answerLast = false;  // the writer has stopped: answer what is left, then end
    // The checkpointer's state, under _mutex.
    bool _checkpointDue = false, _finalPassWanted = false, _checkpointing = false;
    std::uint64_t _passes = 0;                        // passes finished
    int _logFrames = 0;                               // frames in the log after the last commit
    int _backfilled = 0;                              // frames of the log copied to the database
    std::chrono::steady_clock::duration _lastPass{};  // how long the last pass took
    std::thread _writer, _checkpointer, _answerer;
};

}  // namespace lx::server
