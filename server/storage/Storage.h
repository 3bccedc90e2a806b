#pragma once
#include "storage/AnalyticsEvent.h"
#include "storage/ConnectionPool.h"
#include "storage/ModerationState.h"
#include "storage/ScoreRiseBound.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace lx::server {

struct User {
    std::string id, customId, username, displayName, avatarUrl;
    std::int64_t createTime = 0, updateTime = 0;  // unix seconds
};

struct LeaderboardRecord {
    std::string leaderboard, ownerId, username;
    std::int64_t score = 0, subscore = 0, rank = 0, updateTime = 0;
};

enum class StoreResult { Ok, NotFound, UsernameTaken };

// A score write's outcome: the stored record, or why there is none (ScoreRiseRefused, DbError).
struct RecordWritten {
    LeaderboardRecord record;
    std::exception_ptr error;
};
using RecordDone = std::function<void(RecordWritten)>;

// The best N of a board, shared by every reader until a write changes it.
class TopList {
public:
    explicit TopList(std::vector<LeaderboardRecord> records) : records(std::move(records)) {}
    const std::vector<LeaderboardRecord> records;
    // The reply made from these records, rendered once by the first reader that needs it.
    template <class Render>
    const std::string& Text(Render render) const {
        std::call_once(_rendered, [&] { _text = render(records); });
        return _text;
    }

private:
    mutable std::once_flag _rendered;
    mutable std::string _text;
};

class SqliteWriter;
class PostgresRecordWriter;

// The best-score upsert of `rows` records (7 parameters each): a lower score never replaces a
// higher one; reach_key records who got there first. `table` is the board or, for hidden and
// banned players, leaderboard_hidden_records. A rise past `bound` leaves the row as it was.
std::string RecordUpsertSql(size_t rows, const ScoreRiseBound& bound = {},
                            const std::string& table = "leaderboard_records");
// One best-score write on db with `upsert` (RecordUpsertSql(1, …) of the same table): the record
// stored afterwards; `changed` when it is this write's. Throws ScoreRiseRefused when the bound
// kept a better score out.
LeaderboardRecord WriteBestRecord(DbConnection& db, const std::string& upsert, const std::string& leaderboard,
                                  const std::string& ownerId, std::int64_t score, std::int64_t subscore,
                                  std::int64_t nowMicros, bool& changed, bool offBoard = false);

// Everything the API keeps, behind one small interface; the same SQL runs on SQLite and
// PostgreSQL (the schema's triggers aside). Ranks order records by score, then subscore (both
// higher first), then by who reached that score first; they are summed from per-score counts
// that triggers keep (migration 3).
class Storage {
public:
    // url: a SQLite file path, or "postgresql://…" / "postgres://…".
    Storage(const std::string& url, size_t connections, ScoreRiseBound rise = {});
    ~Storage();
    DbKind Kind() const { return _kind; }
    // Numbered migrations, applied once each, at start. Then reads who is moderated and, with
    // `watchModeration`, keeps reading it each second (the operator's `admin` acts beside us).
    void Migrate(bool watchModeration = true);
    bool Healthy();

    bool Banned(const std::string& userId) const { return _moderated.Banned(userId); }
    // Reads the moderation log; on a change, who is moderated, and moves their records off the board.
    void RefreshModeration();
    // Called (on the watcher's thread) after a change of who is moderated; nullptr: nothing more.
    void OnModerationChange(std::function<void()> call);

    StoreResult AuthenticateCustom(const std::string& customId, bool create, const std::optional<std::string>& username,
                                   User& user, bool& created);
    std::optional<User> GetUser(const std::string& id);
    std::vector<User> GetUsers(const std::vector<std::string>& ids);
    StoreResult UpdateAccount(const std::string& id, const std::optional<std::string>& username,
                              const std::optional<std::string>& avatarUrl, const std::optional<std::string>& displayName);

    // Keeps the best: a lower score never replaces a higher one. Returns the stored record; throws
    // ScoreRiseRefused for a rise faster than the bound.
    LeaderboardRecord WriteRecord(const std::string& leaderboard, const std::string& ownerId, std::int64_t score,
                                  std::int64_t subscore);
    // The same without waiting: `done` gets the outcome once the write has committed (or failed),
    // on a writer's thread, and must not block. Never throws: a failure goes to `done` too.
    void WriteRecordAsync(const std::string& leaderboard, const std::string& ownerId, std::int64_t score,
                          std::int64_t subscore, RecordDone done);
    std::shared_ptr<const TopList> Top(const std::string& leaderboard, int limit);
    std::vector<LeaderboardRecord> AroundOwner(const std::string& leaderboard, const std::string& ownerId, int limit);

    // Keeps each (install, seq) once, in one statement; returns how many were new.
    std::int64_t InsertEvents(const std::string& install, const std::vector<AnalyticsEvent>& events);
    std::vector<AnalyticsEvent> Events(const std::string& install);  // by seq (tools and tests)

    static std::int64_t NowMicros();

private:
    std::vector<DbRow> Write(const std::string& sql, const std::vector<DbValue>& params);
    void ApplyMigrations();
    class SqliteRecordWrite;
    DbKind _kind;
    std::string _url;
    const ScoreRiseBound _rise;
    const std::string _upsert, _hiddenUpsert;  // RecordUpsertSql(1) of the board and of the hidden records
    ConnectionPool _pool;
    // SQLite has one writer: every write goes through it (group commit), none through the pool.
    std::unique_ptr<SqliteWriter> _writer;
    // PostgreSQL: score writes are sent many to a statement.
    std::unique_ptr<PostgresRecordWriter> _recordWriter;
    static constexpr int kRecordWriterThreads = 2;

    // The top of a board is read far more often than it changes: lists are kept for a moment
    // and dropped at once when a write here could enter them. Another process's writes show
    // after at most kTopCacheLife.
    struct TopEntry {
        std::shared_ptr<const TopList> list;  // none while the first one is being read
        std::chrono::steady_clock::time_point made;
        bool current = false;
        // Bumped whenever the list is dropped, so a list read before a write that lands
        // meanwhile is never kept.
        std::uint64_t generation = 0;
    };
    static constexpr std::chrono::milliseconds kTopCacheLife{100};
    std::shared_mutex _topMutex;
    std::map<std::pair<std::string, int>, TopEntry> _top;
    void ForgetTopsReachedBy(const std::string& leaderboard, std::int64_t score);
    void ForgetAllTops();

    ModerationState _moderated;
    std::mutex _changeMutex;
    std::function<void()> _onChange;
    std::int64_t _moderationSeen = -1;  // the newest moderation_log id read; the watcher's only
    int _sweepsDue = 0;
    std::mutex _watchMutex;
    std::condition_variable _watchWake;
    bool _watchStop = false;
    std::thread _watcher;
};

// The schema, one entry per version; never edit a released entry, append a new one. An entry is
// the same SQL for both databases, unless it gives PostgreSQL its own (triggers differ).
struct Migration {
    std::string sql;
    std::string postgres;  // empty: sql
    const std::string& For(DbKind kind) const;
};
const std::vector<Migration>& Migrations();

}  // namespace lx::server
