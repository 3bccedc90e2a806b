#include "storage/SqliteWriter.h"

#include <pthread.h>
#include <sqlite3.h>

#include "metrics/Metrics.h"
#include "storage/WaitWord.h"

namespace lx::server {

SqliteWriter::SqliteWriter(const std::string& path) : SqliteWriter(path, Limits{}) {}

SqliteWriter::SqliteWriter(const std::string& path, Limits limits)
    : _limits(limits), _db(path, SqliteConnection::Reads::Mapped), _checkpointDb(path) {
    // Kept modest on purpose: every commit walks the page cache, so a large one costs more than
    // the misses it saves (a miss is a copy from the memory map or the log). Measured with the
    // load bench: 64-512 MB lowered the stalls of a run of raises but cost a quarter of the
    // throughput of random writes.
    _db.ExecScript("PRAGMA cache_size=-16384");
    // Replaces the automatic checkpoint, which would run inside a commit on this thread.
    sqlite3_wal_hook(_db.Handle(), &SqliteWriter::OnWalCommit, this);
    _writer = std::thread([this] {
        pthread_setname_np(pthread_self(), "lx-writer");
        WriteLoop();
    });
    _answerer = std::thread([this] {
        pthread_setname_np(pthread_self(), "lx-answer");
        AnswerLoop();
    });
    _checkpointer = std::thread([this] {
        pthread_setname_np(pthread_self(), "lx-checkpoint");
        CheckpointLoop();
    });
}

SqliteWriter::~SqliteWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _checkpointWake.notify_all();
    _passDone.notify_all();
    _writer.join();
    _checkpointer.join();
    {
        std::lock_guard lock(_answerMutex);
        _answerLast = true;
    }
    _answerWake.notify_one();
    _answerer.join();
}

namespace {

// Run's write: its caller sleeps on `done` until the answering thread has answered it.
class WaitedJob final : public SqliteWriter::Task {
public:
    explicit WaitedJob(const SqliteWriter::Job& job) : _job(job) {}
    void Run(DbConnection& db) override { _job(db); }
    void Done(std::exception_ptr e) noexcept override {
        error = std::move(e);
        _done.store(1, std::memory_order_release);
        WakeAllWaiting(_done);
    }
    void Wait() {
        while (_done.load(std::memory_order_acquire) == 0) WaitWhileEqual(_done, 0);
    }
    std::exception_ptr error;

private:
    const SqliteWriter::Job& _job;
    std::atomic<std::uint32_t> _done{0};
};

}  // namespace

void SqliteWriter::Queue(Pending pending) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) throw DbError(DbError::Kind::Connection, "the database is closing");
        _queue.push_back(std::move(pending));
    }
    _wake.notify_one();
}

void SqliteWriter::Run(const Job& job) {
    WaitedJob waited(job);
    Queue({&waited, false, nullptr});
    waited.Wait();
    if (waited.error) std::rethrow_exception(waited.error);
}

void SqliteWriter::Submit(std::unique_ptr<Task> task) {
    try {
        Queue({task.get(), true, nullptr});
    } catch (...) {
        task->Done(std::current_exception());
        return;
    }
    task.release();
}

int SqliteWriter::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
    auto* w = static_cast<SqliteWriter*>(self);
    bool due = false;
    {
        std::lock_guard lock(w->_mutex);
        if (frames < w->_logFrames) w->_backfilled = 0;  // the log started over
        w->_logFrames = frames;
        if (frames - w->_backfilled >= w->_limits.checkpointFrames && !w->_checkpointing)
            due = w->_checkpointDue = true;
    }
    if (due) w->_checkpointWake.notify_one();
    return SQLITE_OK;
}

void SqliteWriter::MaybeRestartLog() {
    std::unique_lock lock(_mutex);
    if (_logFrames < _limits.restartFrames) return;
    const bool force = _logFrames >= _limits.forceRestartFrames;
    if (force) _passDone.wait(lock, [&] { return !_checkpointing || _stopping; });
    // A pass under way started before the last commit, so it cannot finish the log; a large gap
    // would make the final pass long: ask for an ordinary pass and try again after it.
    if (_checkpointing) return;
    // A slow pass means the disk is slow to sync just now: the final pass would be slow too.
    if (!force && (_logFrames - _backfilled > _limits.finalGapFrames || _lastPass > _limits.quickPass)) {
        _checkpointDue = true;
        lock.unlock();
        _checkpointWake.notify_one();
        return;
    }
    _finalPassWanted = true;
    const std::uint64_t target = _passes + 1;
    _checkpointWake.notify_one();
    const auto done = [&] { return _passes >= target || _stopping; };
    if (force)
        _passDone.wait(lock, done);
    else
        _passDone.wait_for(lock, _limits.restartWait, done);
}

void SqliteWriter::WriteLoop() {
    std::vector<Pending> batch;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;  // stopping, and every write answered
            batch.swap(_queue);
        }
        RunBatch(batch);
        {
            std::lock_guard lock(_answerMutex);
            if (_answers.empty()) _answers.swap(batch);
            else _answers.insert(_answers.end(), batch.begin(), batch.end());
        }
        _answerWake.notify_one();
        batch.clear();
        // After answering, so that a hold delays only the writes queued behind.
        MaybeRestartLog();
    }
}

void SqliteWriter::AnswerLoop() {
    std::vector<Pending> answering;
    for (;;) {
        bool last = false;
        {
            std::unique_lock lock(_answerMutex);
            _answerWake.wait(lock, [&] { return _answerLast || !_answers.empty(); });
            answering.swap(_answers);
            last = _answerLast;
        }
        for (Pending& p : answering) {
            p.task->Done(std::move(p.error));
            if (p.owned) delete p.task;
        }
        answering.clear();
        if (last) return;  // the writer has ended: nothing more comes
    }
}

void SqliteWriter::RunBatch(std::vector<Pending>& batch) {
    Metrics::Global().writerBatchSize.Observe(static_cast<double>(batch.size()));
    size_t open = 0;  // batch[open…] belong to the transaction in progress
    sqlite3* handle = _db.Handle();
    // Fails every write of the transaction in progress up to `end` that has not failed yet.
    auto failOpen = [&](size_t end, std::exception_ptr e) {
        for (size_t k = open; k < end; ++k)
            if (!batch[k].error) batch[k].error = e;
        open = end;
        if (!sqlite3_get_autocommit(handle)) sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    // On failure, nothing after this point can run: every write not answered yet fails.
    auto begin = [&] {
        try {
            _db.Query("BEGIN IMMEDIATE");
            return true;
        } catch (...) {
            failOpen(batch.size(), std::current_exception());
            return false;
        }
    };
    if (!begin()) return;
    for (size_t i = 0; i < batch.size(); ++i) {
        try {
            _db.Query("SAVEPOINT job");
            try {
                batch[i].task->Run(_db);
                _db.Query("RELEASE job");
            } catch (...) {
                batch[i].error = std::current_exception();
                if (sqlite3_get_autocommit(handle)) {
                    // SQLite gave up the whole transaction (an I/O error, a full disk): the
                    // writes before this one went with it.
                    failOpen(i, batch[i].error);
                    open = i + 1;
                    if (!begin()) return;
                } else {
                    _db.Query("ROLLBACK TO job");
                    _db.Query("RELEASE job");
                }
            }
        } catch (...) {
            failOpen(i + 1, std::current_exception());
            if (!begin()) return;
        }
    }
    try {
        _db.Query("COMMIT");
    } catch (...) {
        failOpen(batch.size(), std::current_exception());
    }
}

void SqliteWriter::SyncDatabaseFile() {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(_checkpointDb.Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
        file->pMethods)
        file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
}

void SqliteWriter::CheckpointLoop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _checkpointWake.wait(lock, [&] { return _stopping || _checkpointDue || _finalPassWanted; });
        if (_stopping) return;                // closing the last connection checkpoints
        const bool final = _finalPassWanted;  // the writer holds: this pass reaches the log's end
        _checkpointDue = _finalPassWanted = false;
        _checkpointing = true;
        lock.unlock();
        // Passive: copies what it can beside the writer and the readers, and blocks neither.
        int log = 0, copied = 0;
        const auto start = std::chrono::steady_clock::now();
        const int rc =
            sqlite3_wal_checkpoint_v2(_checkpointDb.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
        // SQLite syncs the database file only in the pass that copies the log to its end, so
        // that pass would sync everything copied since the last one: sync each pass's share now,
        // and the pass the writer waits for has little left.
        if (rc == SQLITE_OK && copied > 0 && !final) SyncDatabaseFile();
        const auto took = std::chrono::steady_clock::now() - start;
        Metrics::Global().checkpointSeconds.Observe(std::chrono::duration<double>(took).count());
        lock.lock();
        _checkpointing = false;
        _lastPass = took;
        // A log that started over while the pass ran reports frames of the old one.
        if (rc == SQLITE_OK && log <= _logFrames) _backfilled = copied;
        ++_passes;
        _passDone.notify_all();
    }
}

}  // namespace lx::server
