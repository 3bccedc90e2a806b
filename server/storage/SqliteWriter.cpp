#include "storage/SqliteWriter.h"

#include "storage/WaitWord.h"

#include <pthread.h>
#include <sqlite3.h>

namespace lx::server {

SqliteWriter::SqliteWriter(const std::string& path) : _db(path), _checkpointDb(path) {
    // Kept modest on purpose: every commit walks the page cache, so a large one costs more than
    // the misses it saves (a miss is a copy from the memory map or the log).
    _db.ExecScript("PRAGMA cache_size=-16384");
    // Replaces the automatic checkpoint, which would run inside a commit on this thread.
    sqlite3_wal_hook(_db.Handle(), &SqliteWriter::OnWalCommit, this);
    _writer = std::thread([this] {
        pthread_setname_np(pthread_self(), "lx-writer");
        WriteLoop();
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
    _writer.join();
    _checkpointer.join();
}

void SqliteWriter::Run(const Job& job) {
    Pending pending{&job, nullptr};
    std::uint32_t batch = 0;
    {
        std::lock_guard lock(_mutex);
        if (_stopping) throw DbError(DbError::Kind::Connection, "the database is closing");
        _queue.push_back(&pending);
        batch = _filling;
    }
    _wake.notify_one();
    auto& finished = _finished[batch % 2];
    for (auto seen = finished.load(std::memory_order_acquire); static_cast<std::int32_t>(seen - batch) < 0;
         seen = finished.load(std::memory_order_acquire))
        WaitWhileEqual(finished, seen);
    if (pending.error) std::rethrow_exception(pending.error);
}

int SqliteWriter::OnWalCommit(void* self, sqlite3*, const char*, int frames) {
    auto* w = static_cast<SqliteWriter*>(self);
    if (frames >= kRestartFrames) {
        // The checkpointer copies the log beside the writes, but the log starts over only once
        // it is copied to its end, which a writer that never pauses never lets happen: copy the
        // rest here, so the next transaction starts the log afresh and the file stays bounded.
        // Busy (the checkpointer is in a pass): try again after the next commit.
        sqlite3_wal_checkpoint_v2(w->_db.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (frames >= kCheckpointFrames) {
        {
            std::lock_guard lock(w->_mutex);
            w->_checkpointDue = true;
        }
        w->_checkpointWake.notify_one();
    }
    return SQLITE_OK;
}

void SqliteWriter::WriteLoop() {
    std::vector<Pending*> batch;
    for (;;) {
        std::uint32_t number = 0;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;  // stopping, and every write answered
            batch.swap(_queue);
            number = _filling++;
        }
        RunBatch(batch);
        batch.clear();
        _finished[number % 2].store(number, std::memory_order_release);
        WakeAllWaiting(_finished[number % 2]);
    }
}

void SqliteWriter::RunBatch(const std::vector<Pending*>& batch) {
    size_t open = 0;  // batch[open…] belong to the transaction in progress
    sqlite3* handle = _db.Handle();
    // Fails every write of the transaction in progress up to `end` that has not failed yet.
    auto failOpen = [&](size_t end, std::exception_ptr e) {
        for (size_t k = open; k < end; ++k)
            if (!batch[k]->error) batch[k]->error = e;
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
                (*batch[i]->job)(_db);
                _db.Query("RELEASE job");
            } catch (...) {
                batch[i]->error = std::current_exception();
                if (sqlite3_get_autocommit(handle)) {
                    // SQLite gave up the whole transaction (an I/O error, a full disk): the
                    // writes before this one went with it.
                    failOpen(i, batch[i]->error);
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

void SqliteWriter::CheckpointLoop() {
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _checkpointWake.wait(lock, [&] { return _stopping || _checkpointDue; });
            if (_stopping) return;  // closing the last connection checkpoints
            _checkpointDue = false;
        }
        // Passive: copies what it can beside the writer and the readers, and blocks neither.
        sqlite3_wal_checkpoint_v2(_checkpointDb.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

}  // namespace lx::server
