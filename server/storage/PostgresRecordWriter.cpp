#include "storage/PostgresRecordWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace lx::server {

PostgresRecordWriter::PostgresRecordWriter(std::string url, int threads, ScoreRiseBound rise)
    : _url(std::move(url)),
      _rise(rise),
      _upsert(RecordUpsertSql(1, rise)),
      _hiddenUpsert(RecordUpsertSql(1, rise, "leaderboard_hidden_records")) {
    for (int i = 0; i < threads; ++i) _threads.emplace_back([this] { Loop(); });
}

// Workers leave only when the queue is empty, so writes queued before the stop are still answered
// before join returns.
PostgresRecordWriter::~PostgresRecordWriter() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (auto& t : _threads) t.join();
}

namespace {

void Answer(PostgresRecordWriter::Write& w) noexcept {
    try {
        if (w.done) w.done(w);
    } catch (...) {  // nothing to tell: the caller's own answer failed
    }
}

}  // namespace

void PostgresRecordWriter::Submit(std::unique_ptr<Write> write) {
    {
        std::lock_guard lock(_mutex);
        if (!_stopping) {
            _queue.push_back(write.release());
        } else {
            write->error = std::make_exception_ptr(DbError(DbError::Kind::Connection, "the database is closing"));
        }
    }
    if (write) return Answer(*write);
    _wake.notify_one();
}

void PostgresRecordWriter::Loop() {
    std::unique_ptr<PostgresConnection> db;
    std::vector<Write*> batch;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;  // stopping, and every write answered
            const size_t n = std::min(_queue.size(), kMaxBatch);
            batch.assign(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(n));
            _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(n));
        }
        try {
            if (!db || db->Broken()) {
                db.reset();
                db = std::make_unique<PostgresConnection>(_url);
            }
            RunBatch(*db, batch);
        } catch (...) {
            // Lost the connection: nobody learns whether the batch committed, which a retry
            // of a best-score write does not mind.
            for (Write* w : batch)
                if (!w->error) w->error = std::current_exception();
        }
        for (Write* w : batch) {
            Answer(*w);
            delete w;
        }
        batch.clear();
    }
}

void PostgresRecordWriter::RunOne(DbConnection& db, Write& w) const {
    try {
        w.result = WriteBestRecord(db, w.offBoard ? _hiddenUpsert : _upsert, w.leaderboard, w.ownerId, w.score,
                                   w.subscore, w.nowMicros, w.changed, w.offBoard);
    } catch (...) {
        w.error = std::current_exception();
    }
}

void PostgresRecordWriter::RunBatch(PostgresConnection& db, const std::vector<Write*>& all) {
    std::vector<Write*> batch;
    batch.reserve(all.size());
    for (Write* w : all) {
        if (w->offBoard) RunOne(db, *w);  // rare: not worth a statement of their own
        else batch.push_back(w);
    }
    if (batch.empty()) return;
    if (batch.size() == 1) return RunOne(db, *batch[0]);
    // One row per owner (a statement may not touch a row twice): the best of that owner's writes,
    // the first of equals, as running them one after another would keep.
    std::map<std::pair<std::string, std::string>, Write*> best;
    for (Write* w : batch) {
        auto [it, fresh] = best.try_emplace({w->leaderboard, w->ownerId}, w);
        const Write* b = it->second;
        if (!fresh && (w->score > b->score || (w->score == b->score && w->subscore > b->subscore))) it->second = w;
    }
    std::vector<DbValue> params;
    params.reserve(best.size() * 7);
    for (const auto& [key, w] : best)  // the map's order: by board, then owner
        params.insert(params.end(), {w->leaderboard, w->ownerId, w->score, w->subscore, -w->nowMicros,
                                     w->nowMicros / 1000000, w->nowMicros / 1000000});
    std::set<std::pair<std::string, std::string>> changed;
    try {
        for (const auto& row : db.Query(RecordUpsertSql(best.size(), _rise) + " RETURNING leaderboard, owner_id", params))
            changed.emplace(row.Text(0), row.Text(1));
    } catch (const DbError&) {
        if (db.Broken()) throw;
        for (Write* w : batch) RunOne(db, *w);  // each caller gets its own answer
        return;
    }
    // The rest kept a better stored record: read it back, per board.
    std::map<std::string, std::vector<std::string>> unchanged;
    for (const auto& [key, w] : best)
        if (!changed.count(key)) unchanged[key.first].push_back(key.second);
    std::map<std::pair<std::string, std::string>, LeaderboardRecord> stored;
    for (const auto& [board, owners] : unchanged) {
        std::string sql = "SELECT owner_id, score, subscore, update_time FROM leaderboard_records WHERE leaderboard = ? "
                          "AND owner_id IN (";
        std::vector<DbValue> p{board};
        for (size_t i = 0; i < owners.size(); ++i) {
            sql += i ? ", ?" : "?";
            p.emplace_back(owners[i]);
        }
        for (const auto& r : db.Query(sql + ")", p))
            stored[{board, r.Text(0)}] = {board, r.Text(0), "", r.Int(1), r.Int(2), 0, r.Int(3)};
    }
    // Better than the stored best yet not written: the rise bound kept the owner's best write out,
    // where a lower one of theirs might have passed. Those owners' writes run again one at a time,
    // in order, as they would have without the batch.
    auto better = [](const Write& w, const LeaderboardRecord& r) {
        return w.score > r.score || (w.score == r.score && w.subscore > r.subscore);
    };
    std::set<std::pair<std::string, std::string>> refused;
    for (const auto& [key, w] : best)
        if (auto it = stored.find(key); it != stored.end() && better(*w, it->second)) refused.insert(key);
    for (Write* w : batch) {
        const std::pair<std::string, std::string> key{w->leaderboard, w->ownerId};
        const Write* winner = best[key];
        if (changed.count(key)) {
            w->changed = true;
            w->result = {w->leaderboard, w->ownerId, "", winner->score, winner->subscore, 0, winner->nowMicros / 1000000};
        } else if (auto it = stored.find(key); it != stored.end() && !refused.count(key)) {
            w->result = it->second;
        } else {
            RunOne(db, *w);
        }
    }
}

}  // namespace lx::server
