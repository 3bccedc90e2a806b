/*
 * Keeps accounts, leaderboard records, moderation state and analytics events in SQLite or
 * PostgreSQL behind one set of methods. Reads borrow a connection from the pool. Once the schema
 * is in place, SQLite's writes go through its single writer thread, while PostgreSQL sends score
 * writes to a record writer and other writes through the pool. Top lists are cached in memory;
 * score writes, renames and moderation sweeps mark them stale and raise a generation number, which
 * keeps a slow reader from storing an outdated list. Migrate comes first, since it creates the
 * tables and loads the moderation state.
 */
#include "storage/Storage.h"

#include "storage/ModerationActions.h"
#include "storage/PostgresConnection.h"
#include "storage/PostgresRecordWriter.h"
#include "storage/SqliteConnection.h"
#include "storage/SqliteWriter.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>

namespace lx::server {

namespace {

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
// Whatever fails it is used as an SQLite path.
bool IsPostgresUrl(const std::string& url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

std::string RandomUuid() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes");
    // The two masks set the version (4) and variant bits of a random UUID and leave the rest
    // random: 0xff becomes 0x4f here and 0xbf on the next line.
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    // 32 hex digits, 4 hyphens and the closing zero byte.
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

// Folds byte by byte to make the value of username_lower. The lambda takes unsigned char because
// tolower is undefined for negative values, which bytes above 127 can be as plain char.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::int64_t NowSeconds() { return Storage::NowMicros() / 1000000; }

// ToUser reads these by position, so the two must change together.
const char* kUserColumns = "id, custom_id, username, display_name, avatar_url, create_time, update_time";

User ToUser(const DbRow& r) {
    return User{r.Text(0), r.Text(1), r.Text(2), r.Text(3), r.Text(4), r.Int(5), r.Int(6)};
}

// The order of the board: the ranking index read backwards. "Better" compares greater.
const char* kBoardOrder = "r.score DESC, r.subscore DESC, r.reach_key DESC, r.owner_id DESC";
// Turns round all four keys of kBoardOrder; with one left as it was, AroundOwner would pick the
// wrong neighbours among ties.
const char* kBoardOrderReversed = "r.score ASC, r.subscore ASC, r.reach_key ASC, r.owner_id ASC";
// ToRecord reads the first five columns by position. AroundOwner appends reach_key and the rank
// after them, as columns 5 and 6, so a column added here shifts those.
const char* kRecordColumns = "r.owner_id, u.username, r.score, r.subscore, r.update_time";

LeaderboardRecord ToRecord(const std::string& leaderboard, const DbRow& r, std::int64_t rank) {
    return LeaderboardRecord{leaderboard, r.Text(0), r.Text(1), r.Int(2), r.Int(3), rank, r.Int(4)};
}

// Tells a taken name from a duplicate custom_id by the error text alone, so the column or
// constraint that the database reports must keep "username" in its name.
bool MentionsUsername(const DbError& e) { return std::string(e.what()).find("username") != std::string::npos; }

}  // namespace

std::int64_t Storage::NowMicros() {
    using namespace std::chrono;
    // Wall-clock time, since the values are stored and compared across restarts; the age of cached
    // lists uses the steady clock instead.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Storage::Storage(const std::string& url, size_t connections, ScoreRiseBound rise)
    : _kind(IsPostgresUrl(url) ? DbKind::Postgres : DbKind::Sqlite),
      _url(url),
      _rise(rise),
      _upsert(RecordUpsertSql(1, rise)),
      _hiddenUpsert(RecordUpsertSql(1, rise, "leaderboard_hidden_records")),
      _pool(
          [url, pg = IsPostgresUrl(url)]() -> std::unique_ptr<DbConnection> {
              // The factory holds its own copy of the url and the flag, so opening a connection
              // does not depend on the order in which the members are initialised.
              if (pg) return std::make_unique<PostgresConnection>(url);
              return std::make_unique<SqliteConnection>(url);
          },
          connections) {
    // Exactly one of the two writers exists. Elsewhere a non-null _writer is the test for SQLite.
    if (_kind == DbKind::Sqlite) _writer = std::make_unique<SqliteWriter>(url);
    else _recordWriter = std::make_unique<PostgresRecordWriter>(url, kRecordWriterThreads, rise);
}

// Tries the upsert and, if it changed nothing, reads the stored row to learn why. The last key
// bound is the negated time in microseconds: a score reached at 1000 gets -1000, which is greater
// than the -2000 of one reached at 2000, so the earlier of two equal scores ranks higher. offBoard
// must agree with the table that the upsert names, because the fallback read picks its table from
// it.
LeaderboardRecord WriteBestRecord(DbConnection& db, const std::string& upsert, const std::string& leaderboard,
                                  const std::string& ownerId, std::int64_t score, std::int64_t subscore,
                                  std::int64_t nowMicros, bool& changed, bool offBoard) {
    const std::int64_t now = nowMicros / 1000000;
    // Not RETURNING: SQLite builds a temporary table for it on every call.
    db.Query(upsert, {leaderboard, ownerId, score, subscore, -nowMicros, now, now});
    // Must directly follow the upsert on the same connection. A conflict whose WHERE is false
    // touches no row and counts as 0.
    changed = db.Changes() > 0;
    // Name and rank are not looked up here: they stay "" and 0.
    LeaderboardRecord rec{leaderboard, ownerId, "", score, subscore, 0, now};
    if (changed) return rec;
    // It did not beat the stored best, which is the answer, or the rise bound kept it out.
    auto rows = db.Query(std::string("SELECT score, subscore, update_time FROM ") +
                             (offBoard ? "leaderboard_hidden_records" : "leaderboard_records") +
                             " WHERE leaderboard = ? AND owner_id = ?",
                         {leaderboard, ownerId});
    if (!rows.empty()) {
        rec.score = rows[0].Int(0);
        rec.subscore = rows[0].Int(1);
        rec.updateTime = rows[0].Int(2);
        // A bid that beats the stored row and still was not written can only have met the rise
        // bound. With 100/5 stored, a refused 100/7 throws, while 100/5 or 90/9 returns the stored
        // 100/5.
        if (score > rec.score || (score == rec.score && subscore > rec.subscore)) throw ScoreRiseRefused();
    }
    return rec;
}

// Builds one statement for the given number of records, seven parameters each in column order, so
// two rows take 14. The table name becomes part of the SQL text because names cannot be bound.
// PostgreSQL refuses to update one row twice in a statement, so a batch must not repeat an owner
// on the same leaderboard.
std::string RecordUpsertSql(size_t rows, const ScoreRiseBound& bound, const std::string& table) {
    std::string sql =
        "INSERT INTO " + table + " (leaderboard, owner_id, score, subscore, reach_key, create_time, update_time) VALUES ";
    for (size_t i = 0; i < rows; ++i) sql += i ? ", (?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?)";
    // The comparison is strict, so repeating one's best leaves the row and its earlier reach_key
    // alone. This WHERE belongs to DO UPDATE: the rise bound limits improvements, not an owner's
    // first record.
    return sql + " ON CONFLICT (leaderboard, owner_id) DO UPDATE SET score = excluded.score, "
                 "subscore = excluded.subscore, reach_key = excluded.reach_key, update_time = excluded.update_time "
                 "WHERE (excluded.score > " + table + ".score OR (excluded.score = " + table + ".score AND "
                 "excluded.subscore > " + table + ".subscore))" + bound.SqlCondition(table);
}

Storage::~Storage() {
    {
        // Set under the lock, so that the watcher cannot check the flag, miss the notification and
        // then sleep on.
        std::lock_guard lock(_watchMutex);
        _watchStop = true;
    }
    _watchWake.notify_all();
    // Joined before any member goes away, because the watcher uses the pool, the writer and the
    // cache. It is not joinable if Migrate started no watcher.
    if (_watcher.joinable()) _watcher.join();
}

// On SQLite this waits for the commit, which is why the job may fill a local by reference. Calling
// it on the writer's own thread would wait forever for itself.
std::vector<DbRow> Storage::Write(const std::string& sql, const std::vector<DbValue>& params) {
    if (!_writer) return _pool.Acquire()->Query(sql, params);
    std::vector<DbRow> rows;
    _writer->Run([&](DbConnection& db) { rows = db.Query(sql, params); });
    return rows;
}

void Storage::ApplyMigrations() {
    // One connection serves the whole run: the advisory lock and the foreign_keys switch both
    // belong to the session.
    auto db = _pool.Acquire();
    // Several servers may start together on one PostgreSQL: one migrates, the others wait. The
    // lock comes first: two CREATE TABLE IF NOT EXISTS at once can still collide there.
    if (_kind == DbKind::Postgres) db->Query("SELECT pg_advisory_lock(735001)");
    // SQLite rebuilds a table by copying its rows, dropping it and renaming the copy, which foreign
    // keys would refuse (dropping a parent first deletes its rows): they are off while migrating,
    // which copies rows as they are. The switch works only outside a transaction.
    const bool sqlite = _kind == DbKind::Sqlite;
    if (sqlite) db->ExecScript("PRAGMA foreign_keys=OFF");
    // Needed on success and on failure, because the connection goes back to the pool and would
    // carry the lock or the disabled keys to its next user.
    const auto done = [&] {
        if (sqlite) db->ExecScript("PRAGMA foreign_keys=ON");
        else db->Query("SELECT pg_advisory_unlock(735001)");
    };
    try {
        db->ExecScript("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
        const auto& list = Migrations();
        for (size_t i = 0; i < list.size(); ++i) {
            // A migration's version is its place in the list, counted from 1. New ones go at the
            // end: inserting one earlier would renumber those already recorded.
            const std::int64_t version = static_cast<std::int64_t>(i) + 1;
            // IMMEDIATE takes SQLite's write lock before the version is looked up, so two
            // processes cannot both find it missing and apply it.
            db->ExecScript(sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
            try {
                if (db->Query("SELECT version FROM schema_migrations WHERE version = ?", {version}).empty()) {
                    // The change and its version row commit together. If the third script fails,
                    // versions 1 and 2 stay and the next start resumes at 3.
                    db->ExecScript(list[i].For(_kind));
                    db->Query("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)", {version, NowSeconds()});
                }
                db->ExecScript("COMMIT");
            } catch (...) {
                db->ExecScript("ROLLBACK");
                throw;
            }
        }
    } catch (...) {
        done();
        throw;
    }
    done();
}

void Storage::Migrate(bool watchModeration) {
    ApplyMigrations();
    // Runs on the caller's thread before the watcher exists, so bans and hides are known when
    // Migrate returns, and a failure reaches the caller.
    RefreshModeration();
    if (!watchModeration) return;
    _watcher = std::thread([this] {
        std::unique_lock lock(_watchMutex);
        // wait_for returns the predicate: false after a quiet second, which runs a round, and true
        // on stopping, which ends the thread.
        while (!_watchWake.wait_for(lock, std::chrono::seconds(1), [&] { return _watchStop; })) {
            // Released during the refresh so that the destructor can set the flag without waiting
            // for the database.
            lock.unlock();
            try {
                RefreshModeration();
            } catch (const DbError&) {
                // The database is away: the requests say so; the next round tries again.
            }
            lock.lock();
        }
    });
}

void Storage::OnModerationChange(std::function<void()> call) {
    std::lock_guard lock(_changeMutex);  // waits for a call under way
    // Once this returns, the former function is not running and will not be called again, so an
    // empty function detaches a listener.
    _onChange = std::move(call);
}

// Reloads the moderated players when the log has a new last id, then sweeps their records. A new
// entry sets two sweeps due: one runs in this call and one in the next, after which a call costs a
// single query until the log grows.
void Storage::RefreshModeration() {
    // Read before the players: an entry added in between may already be in the lists, and its
    // higher id makes the next round load them again. The other order could mark an entry as seen
    // without having loaded it.
    const std::int64_t last = moderation::LastLogId(*_pool.Acquire());
    if (last != _moderationSeen) {
        std::vector<std::string> banned, hidden;
        moderation::ModeratedPlayers(*_pool.Acquire(), banned, hidden);
        // Comes before the sweep, so that new writes of these players already go to the hidden
        // table while their old records are moved.
        _moderated.Replace({banned.begin(), banned.end()}, {hidden.begin(), hidden.end()});
        _moderationSeen = last;
        // Now, and once more: a write that passed before we knew may land after the first sweep.
        _sweepsDue = 2;
        std::lock_guard lock(_changeMutex);
        if (_onChange) _onChange();
    }
    if (_sweepsDue == 0) return;
    if (_writer) _writer->Run([](DbConnection& db) { moderation::SweepModeratedRecords(db); });
    else {
        auto db = _pool.Acquire();
        db->ExecScript("BEGIN");
        try {
            moderation::SweepModeratedRecords(*db);
            db->ExecScript("COMMIT");
        } catch (...) {
            db->ExecScript("ROLLBACK");
            throw;
        }
    }
    // Reached only when the sweep has committed. A failed one throws, stays due and is repeated by
    // the next call.
    --_sweepsDue;
    ForgetAllTops();  // renames, hides and removals show at once
}

// Covers both a connection that cannot be had and a query that fails.
bool Storage::Healthy() {
    try {
        return !_pool.Acquire()->Query("SELECT 1").empty();
    } catch (const DbError&) {
        return false;
    }
}

// Signs in to the account with this custom_id, or creates it when asked. Lookup and insert are
// separate, so two requests may both find nothing; the unique violation then settles which of them
// created it. A username given for an existing account is ignored.
StoreResult Storage::AuthenticateCustom(const std::string& customId, bool create,
                                        const std::optional<std::string>& username, User& user, bool& created) {
    created = false;
    const std::string find = std::string("SELECT ") + kUserColumns + " FROM users WHERE custom_id = ?";
    auto rows = _pool.Acquire()->Query(find, {customId});
    if (!rows.empty()) {
        user = ToUser(rows[0]);
        return StoreResult::Ok;
    }
    if (!create) return StoreResult::NotFound;
    const std::int64_t now = NowSeconds();
    // The returned user shows "" for a missing name, but the insert binds NULL: unique columns
    // accept many NULLs and only one "".
    User fresh{RandomUuid(), customId, username.value_or(""), "", "", now, now};
    try {
        Write("INSERT INTO users (id, custom_id, username, username_lower, display_name, avatar_url, create_time, "
              "update_time) VALUES (?, ?, ?, ?, NULL, NULL, ?, ?)",
              {fresh.id, customId, username ? DbValue(*username) : DbValue(nullptr),
               username ? DbValue(Lower(*username)) : DbValue(nullptr), now, now});
    } catch (const DbError& e) {
        if (e.kind != DbError::Kind::UniqueViolation) throw;
        if (MentionsUsername(e)) return StoreResult::UsernameTaken;
        // Another request created this id meanwhile: sign in to that account.
        rows = _pool.Acquire()->Query(find, {customId});
        // A conflict with no account to show for it is not the race handled here, so the original
        // error goes on.
        if (rows.empty()) throw;
        user = ToUser(rows[0]);
        return StoreResult::Ok;
    }
    user = fresh;
    created = true;
    return StoreResult::Ok;
}

std::optional<User> Storage::GetUser(const std::string& id) {
    auto rows = _pool.Acquire()->Query(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?", {id});
    if (rows.empty()) return std::nullopt;
    return ToUser(rows[0]);
}

// Returns one profile for each known id: unknown ids are left out, and a repeated id yields one
// profile at its first place, so b, a, b gives b, a.
std::vector<User> Storage::GetUsers(const std::vector<std::string>& ids) {
    std::vector<User> out;
    // An empty IN () is a syntax error on PostgreSQL.
    if (ids.empty()) return out;
    std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE id IN (";
    std::vector<DbValue> params;
    for (size_t i = 0; i < ids.size(); ++i) {
        sql += i ? ", ?" : "?";
        params.emplace_back(ids[i]);
    }
    sql += ")";
    for (const auto& r : _pool.Acquire()->Query(sql, params)) out.push_back(ToUser(r));
    // Callers get the profiles in the order they asked for them.
    std::stable_sort(out.begin(), out.end(), [&](const User& a, const User& b) {
        return std::find(ids.begin(), ids.end(), a.id) < std::find(ids.begin(), ids.end(), b.id);
    });
    return out;
}

// An absent value is bound as NULL, and COALESCE then keeps the column. An empty string is a value
// and overwrites it, and no argument can set a column back to NULL.
StoreResult Storage::UpdateAccount(const std::string& id, const std::optional<std::string>& username,
                                   const std::optional<std::string>& avatarUrl,
                                   const std::optional<std::string>& displayName) {
    auto opt = [](const std::optional<std::string>& v) { return v ? DbValue(*v) : DbValue(nullptr); };
    try {
        auto rows = Write(
            "UPDATE users SET username = COALESCE(?, username), username_lower = COALESCE(?, username_lower), "
            "avatar_url = COALESCE(?, avatar_url), display_name = COALESCE(?, display_name), update_time = ? "
            "WHERE id = ? RETURNING id",
            {opt(username), username ? DbValue(Lower(*username)) : DbValue(nullptr), opt(avatarUrl), opt(displayName),
             NowSeconds(), id});
        // Cached lists carry usernames but neither avatars nor display names, so only a new
        // username makes them stale.
        if (!rows.empty() && username) ForgetAllTops();  // listed names must not lag behind here
        return rows.empty() ? StoreResult::NotFound : StoreResult::Ok;
    } catch (const DbError& e) {
        if (e.kind == DbError::Kind::UniqueViolation && MentionsUsername(e)) return StoreResult::UsernameTaken;
        throw;
    }
}

// Waits for the asynchronous write, which lets the callback refer to the local promise. It must
// not be called from a RecordDone callback: on SQLite that would block the thread that delivers
// the answer.
LeaderboardRecord Storage::WriteRecord(const std::string& leaderboard, const std::string& ownerId, std::int64_t score,
                                       std::int64_t subscore) {
    std::promise<RecordWritten> written;
    WriteRecordAsync(leaderboard, ownerId, score, subscore, [&](RecordWritten w) { written.set_value(std::move(w)); });
    RecordWritten w = written.get_future().get();
    if (w.error) std::rethrow_exception(w.error);
    return std::move(w.record);
}

// A score write on SQLite's writer. Players kept off the board (rare) write to a table of their
// own, with no top list to drop.
class Storage::SqliteRecordWrite final : public SqliteWriter::Task {
public:
    // Takes the time on submission rather than in Run, so waiting in the queue does not change who
    // reached a score first.
    SqliteRecordWrite(Storage& storage, const std::string& leaderboard, const std::string& ownerId, std::int64_t score,
                      std::int64_t subscore, bool offBoard, RecordDone done)
        : _storage(storage), _leaderboard(leaderboard), _ownerId(ownerId), _score(score), _subscore(subscore),
          _now(NowMicros()), _offBoard(offBoard), _done(std::move(done)) {}
    void Run(DbConnection& db) override {
        _rec = WriteBestRecord(db, _offBoard ? _storage._hiddenUpsert : _storage._upsert, _leaderboard, _ownerId,
                               _score, _subscore, _now, _changed, _offBoard);
    }
    // Runs on the answering thread after Run's transaction has ended, so the fields need no lock.
    // An exception leaving a noexcept method would end the process, hence the two catches.
    void Done(std::exception_ptr error) noexcept override {
        try {
            // Before the answer: the caller's next read of the top must see its write.
            if (!error && _changed && !_offBoard) _storage.ForgetTopsReachedBy(_leaderboard, _rec.score);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            _done({std::move(_rec), std::move(error)});
        } catch (...) {  // nothing to tell: the caller's own answer failed
        }
    }

private:
    Storage& _storage;
    const std::string _leaderboard, _ownerId;
    const std::int64_t _score, _subscore, _now;
    const bool _offBoard;
    RecordDone _done;
    LeaderboardRecord _rec;
    bool _changed = false;
};

void Storage::WriteRecordAsync(const std::string& leaderboard, const std::string& ownerId, std::int64_t score,
                               std::int64_t subscore, RecordDone done) {
    // Decided on submission. A player hidden while the write is queued still lands on the board,
    // which the second sweep in RefreshModeration picks up.
    const bool offBoard = _moderated.Hidden(ownerId);
    if (_writer) {
        _writer->Submit(
            std::make_unique<SqliteRecordWrite>(*this, leaderboard, ownerId, score, subscore, offBoard, std::move(done)));
        return;
    }
    auto w = std::make_unique<PostgresRecordWriter::Write>(leaderboard, ownerId, score, subscore, NowMicros());
    w->offBoard = offBoard;
    // Keeps the order of the SQLite path: stale lists are dropped before the caller hears of the
    // write. Writes off the board change no list.
    w->done = [this, done = std::move(done)](PostgresRecordWriter::Write& w) {
        if (!w.error && w.changed && !w.offBoard) {
            try {
                ForgetTopsReachedBy(w.leaderboard, w.result.score);
            } catch (...) {
                w.error = std::current_exception();
            }
        }
        done({std::move(w.result), w.error});
    };
    _recordWriter->Submit(std::move(w));
}

// Serves a cached list if it is current and young enough, and otherwise queries without holding
// the lock, so other lists stay available meanwhile. Each limit has its own entry. Readers that
// miss together each run the query.
std::shared_ptr<const TopList> Storage::Top(const std::string& leaderboard, int limit) {
    const auto now = std::chrono::steady_clock::now();
    const auto key = std::make_pair(leaderboard, limit);
    {
        std::shared_lock lock(_topMutex);
        auto it = _top.find(key);
        if (it != _top.end() && it->second.current && now - it->second.made < kTopCacheLife) return it->second.list;
    }
    std::uint64_t generation = 0;
    {
        std::unique_lock lock(_topMutex);
        generation = _top[key].generation;  // a first reader leaves an empty entry that any write drops
    }
    auto rows = _pool.Acquire()->Query(std::string("SELECT ") + kRecordColumns +
                                           " FROM leaderboard_records r JOIN users u ON u.id = r.owner_id "
                                           "WHERE r.leaderboard = ? ORDER BY " + kBoardOrder + " LIMIT ?",
                                       {leaderboard, std::int64_t{limit}});
    std::vector<LeaderboardRecord> records;
    records.reserve(rows.size());
    // The rank is the position in the list, so players with equal scores still get different
    // ranks.
    for (size_t i = 0; i < rows.size(); ++i)
        records.push_back(ToRecord(leaderboard, rows[i], static_cast<std::int64_t>(i) + 1));
    auto list = std::make_shared<const TopList>(std::move(records));
    std::unique_lock lock(_topMutex);
    TopEntry& entry = _top[key];
    // With generation 4 noted before the query, a write that raises it to 5 meanwhile may be
    // absent from these rows: the caller still gets the list, but it is not cached.
    if (entry.generation == generation) {
        entry.list = list;
        // Dated from before the query, so the time spent reading counts towards the list's age.
        entry.made = now;
        entry.current = true;
    }
    return list;
}

// Drops the lists of this leaderboard that the new score could have changed. A listed player who
// improves is covered too, since the new score is no lower than the list's last.
void Storage::ForgetTopsReachedBy(const std::string& leaderboard, std::int64_t score) {
    std::unique_lock lock(_topMutex);
    for (auto& [key, entry] : _top) {
        if (key.first != leaderboard) continue;
        // Best scores only rise, so an older list's last score is a floor for every later one.
        const auto* list = entry.list ? &entry.list->records : nullptr;
        // An entry without a list may have a reader querying right now, and a list shorter than
        // its limit has room for any score. For a full list ending at 500, a 480 changes nothing,
        // while a 500 may win its place on subscore.
        if (!list || list->size() < static_cast<size_t>(key.second) || score >= list->back().score) {
            entry.current = false;
            ++entry.generation;
        }
    }
}

// Raises the generation of entries still being filled as well, so a query begun before the change
// cannot store its result.
void Storage::ForgetAllTops() {
    std::unique_lock lock(_topMutex);
    for (auto& [key, entry] : _top) {
        entry.current = false;
        ++entry.generation;
    }
}

std::vector<LeaderboardRecord> Storage::AroundOwner(const std::string& leaderboard, const std::string& ownerId,
                                                    int limit) {
    // A band holds 64 scores, which keeps the counting short. For a score of 130, band 2 spans 128
    // to 191: the band counts cover band 3 and up, the score counts cover 131 to 191, and only the
    // ties at 130 are counted record by record.
    auto db = _pool.Acquire();
    // The owner's record and rank in one statement, of one moment: 1 + the players of the bands
    // above, of the scores above within the owner's band (its scores run up to score | 63), and
    // the equal scores that rank before. Those are counted as three ranges of the ranking index:
    // SQLite seeks a row value compared with the outer row's only by its first column, and then
    // tests the whole value on every record of the score.
    auto own = db->Query(
        std::string("SELECT ") + kRecordColumns +
            ", r.reach_key, CAST(1 + COALESCE((SELECT SUM(players) FROM leaderboard_band_counts b WHERE "
            "b.leaderboard = r.leaderboard AND b.band > (r.score >> 6)), 0) + COALESCE((SELECT SUM(players) FROM "
            "leaderboard_score_counts c WHERE c.leaderboard = r.leaderboard AND c.score > r.score AND c.score <= "
            "(r.score | 63)), 0) + (SELECT COUNT(*) FROM leaderboard_records e WHERE e.leaderboard = r.leaderboard AND "
            "e.score = r.score AND e.subscore > r.subscore) + (SELECT COUNT(*) FROM leaderboard_records e WHERE "
            "e.leaderboard = r.leaderboard AND e.score = r.score AND e.subscore = r.subscore AND e.reach_key > "
            "r.reach_key) + (SELECT COUNT(*) FROM leaderboard_records e WHERE e.leaderboard = r.leaderboard AND "
            "e.score = r.score AND e.subscore = r.subscore AND e.reach_key = r.reach_key AND e.owner_id > r.owner_id) "
            "AS BIGINT) FROM leaderboard_records r JOIN users u ON u.id = r.owner_id WHERE r.leaderboard = ? AND "
            "r.owner_id = ?",
        {leaderboard, ownerId});
    // An owner without a record on this board has no surroundings to show.
    if (own.empty()) return {};
    const DbRow& o = own[0];
    const std::int64_t rank = o.Int(6);
    // Score, subscore, reach_key and owner_id, in the order of the row value below. Row values
    // compare column by column from the left, just as the board is sorted.
    const std::vector<DbValue> key = {leaderboard, o.Int(2), o.Int(3), o.Int(5), o.Text(0)};
    const std::string where = " FROM leaderboard_records r JOIN users u ON u.id = r.owner_id WHERE r.leaderboard = ? AND "
                              "(r.score, r.subscore, r.reach_key, r.owner_id) ";
    std::vector<DbValue> params = key;
    params.emplace_back(std::int64_t{limit - 1});
    std::vector<DbRow> better, worse;
    // Each side asks for limit - 1 rows, because at either end of the board one side may have to
    // supply all the neighbours.
    if (limit > 1) {
        // Ascending order puts the nearest better player first; descending order would return the
        // top of the board instead.
        better = db->Query(std::string("SELECT ") + kRecordColumns + where + "> (?, ?, ?, ?) ORDER BY " +
                               kBoardOrderReversed + " LIMIT ?",
                           params);
        worse = db->Query(std::string("SELECT ") + kRecordColumns + where + "< (?, ?, ?, ?) ORDER BY " + kBoardOrder +
                              " LIMIT ?",
                          params);
    }
    // Centre the owner, and fill from the other side at the top or the bottom of the board.
    size_t wantAbove = static_cast<size_t>(limit - 1) / 2;
    size_t above = std::min(better.size(), wantAbove);
    size_t below = std::min(worse.size(), static_cast<size_t>(limit - 1) - above);
    // With a limit of 10 there are 9 places to fill. In mid-board this gives 4 above and 5 below;
    // at rank 2 it gives 1 above and 8 below; for the last player above starts at 4, below is 0,
    // and this line raises above to 9.
    above = std::min(better.size(), static_cast<size_t>(limit - 1) - below);
    std::vector<LeaderboardRecord> out;
    // Walks from the farthest to the nearest so that the output runs from best to worst. For rank
    // 7 with two above, i = 1 gets rank 5 and i = 0 gets rank 6.
    for (size_t i = above; i-- > 0;) out.push_back(ToRecord(leaderboard, better[i], rank - 1 - static_cast<std::int64_t>(i)));
    out.push_back(ToRecord(leaderboard, o, rank));
    for (size_t i = 0; i < below; ++i) out.push_back(ToRecord(leaderboard, worse[i], rank + 1 + static_cast<std::int64_t>(i)));
    return out;
}

// Returns how many events were new. The install and seq identify an event, so a batch can be sent
// again: if 2 of 5 are already stored, RETURNING lists the other 3.
std::int64_t Storage::InsertEvents(const std::string& install, const std::vector<AnalyticsEvent>& events) {
    if (events.empty()) return 0;
    std::string sql =
        "INSERT INTO analytics_events (install_id, seq, name, params, channel, event_time, receive_time) VALUES ";
    std::vector<DbValue> params;
    const std::int64_t now = NowSeconds();
    for (size_t i = 0; i < events.size(); ++i) {
        // Seven parameters per event, in the order of the column list. Databases cap the
        // parameters of one statement, so a batch cannot grow without limit.
        sql += i ? ",(?,?,?,?,?,?,?)" : "(?,?,?,?,?,?,?)";
        const auto& e = events[i];
        params.insert(params.end(), {install, e.seq, e.name, e.params,
                                     e.channel.empty() ? DbValue(nullptr) : DbValue(e.channel), e.time, now});
    }
    sql += " ON CONFLICT (install_id, seq) DO NOTHING RETURNING seq";
    return static_cast<std::int64_t>(Write(sql, params).size());
}

// Sorted by seq, the number that came with each event, and not by when it arrived.
std::vector<AnalyticsEvent> Storage::Events(const std::string& install) {
    std::vector<AnalyticsEvent> out;
    for (const auto& r : _pool.Acquire()->Query(
             "SELECT seq, name, params, channel, event_time FROM analytics_events WHERE install_id = ? ORDER BY seq",
             {install}))
        out.push_back({r.Int(0), r.Text(1), r.Text(2), r.Text(3), r.Text(4)});
    return out;
}

}  // namespace lx::server
