/*
 * Reads and changes players' moderation through SQL on the caller's connection. The player reads
 * share one SELECT and differ in the WHERE, order and limit added to it. A change first looks the
 * player up, returns an error text if it does not apply, then updates the tables and adds a log
 * row. Bans and hides also move the player's records between the board's table and the one for
 * records kept off it.
 */
#include "storage/ModerationActions.h"

#include <algorithm>
#include <chrono>

namespace lx::server::moderation {

namespace {

std::int64_t NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// ToPlayer reads these columns by position, so the two must change together. The left joins keep
// players without a record, whose score is then null.
const char* kPlayerQuery =
    "SELECT u.id, u.custom_id, u.username, u.banned_at, u.hidden_at, u.ban_reason, u.create_time, "
    "COALESCE(r.score, h.score) FROM users u "
    "LEFT JOIN leaderboard_records r ON r.leaderboard = 'global' AND r.owner_id = u.id "
    "LEFT JOIN leaderboard_hidden_records h ON h.leaderboard = 'global' AND h.owner_id = u.id ";

Player ToPlayer(const DbRow& r) {
    Player p{r.Text(0), r.Text(1), r.Text(2), std::nullopt, r[3].has_value(), r[4].has_value(), r.Text(5), r.Int(6)};
    if (r[7]) p.score = r.Int(7);
    return p;
}

std::vector<Player> Players(DbConnection& db, const std::string& where, std::vector<DbValue> params) {
    std::vector<Player> out;
    for (const auto& r : db.Query(kPlayerQuery + where, params)) out.push_back(ToPlayer(r));
    return out;
}

void Record(DbConnection& db, const std::string& actor, const char* action, const std::string& target,
            const std::string& detail) {
    db.Query("INSERT INTO moderation_log (at, actor, action, target, detail) VALUES (?, ?, ?, ?, ?)",
             {NowSeconds(), actor, std::string(action), target, detail});
}

// Moves records from one of the two record tables to the other, keeping the better of two.
void MoveRecords(DbConnection& db, const char* from, const char* to, const std::string& ownerCondition,
                 const std::vector<DbValue>& params) {
    // A conflicting row is overwritten only by a higher score, or by an equal score with a higher
    // subscore. Moving 400 onto a stored 500 keeps the 500, and a full tie keeps the stored row
    // too.
    const std::string t = to;
    db.Query("INSERT INTO " + t +
                 " (leaderboard, owner_id, score, subscore, reach_key, create_time, update_time) SELECT leaderboard, "
                 "owner_id, score, subscore, reach_key, create_time, update_time FROM " + from + " WHERE " +
                 ownerCondition +
                 " ON CONFLICT (leaderboard, owner_id) DO UPDATE SET score = excluded.score, subscore = "
                 "excluded.subscore, reach_key = excluded.reach_key, update_time = excluded.update_time WHERE "
                 "excluded.score > " + t + ".score OR (excluded.score = " + t + ".score AND excluded.subscore > " + t +
                 ".subscore)",
             params);
    // Must follow the copy. It also drops the rows that lost the comparison, so none is left in
    // both tables.
    db.Query(std::string("DELETE FROM ") + from + " WHERE " + ownerCondition, params);
}

void MoveOffBoard(DbConnection& db, const std::string& id) {
    MoveRecords(db, "leaderboard_records", "leaderboard_hidden_records", "owner_id = ?", {id});
}

void MoveOntoBoard(DbConnection& db, const std::string& id) {
    MoveRecords(db, "leaderboard_hidden_records", "leaderboard_records", "owner_id = ?", {id});
}

std::string Lower(std::string s) {
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string LikeEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        // The backslash is escaped too, since Search names it as the ESCAPE character: 50%_a
        // becomes 50\%\_a and matches only that literal text.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::vector<Player> List(DbConnection& db, const std::string& filter, int limit) {
    std::string where;
    // Any other filter text, the empty one included, adds no condition and lists banned, hidden
    // and ordinary players alike.
    if (filter == "banned") where = "WHERE (u.banned_at IS NOT NULL OR u.hidden_at IS NOT NULL) AND u.banned_at IS NOT NULL ";
    else if (filter == "hidden") where = "WHERE (u.banned_at IS NOT NULL OR u.hidden_at IS NOT NULL) AND u.hidden_at IS NOT NULL ";
    return Players(db, where + "ORDER BY u.create_time DESC, u.id LIMIT ?", {std::int64_t{limit}});
}

std::vector<Player> Search(DbConnection& db, const std::string& text, int limit) {
    // The text is bound as it is for the two exact matches, and lowered, escaped and wrapped in %
    // for the name.
    return Players(db,
                   "WHERE u.id = ? OR u.custom_id = ? OR u.username_lower LIKE ? ESCAPE '\\' "
                   "ORDER BY u.create_time DESC, u.id LIMIT ?",
                   {text, text, "%" + LikeEscaped(Lower(text)) + "%", std::int64_t{limit}});
}

std::optional<Player> Find(DbConnection& db, const std::string& id) {
    auto found = Players(db, "WHERE u.id = ?", {id});
    if (found.empty()) return std::nullopt;
    return found[0];
}

std::vector<LogEntry> Log(DbConnection& db, int limit) {
    std::vector<LogEntry> out;
    for (const auto& r : db.Query("SELECT id, at, actor, action, target, detail FROM moderation_log ORDER BY id DESC "
                                  "LIMIT ?",
                                  {std::int64_t{limit}}))
        out.push_back({r.Int(0), r.Int(1), r.Text(2), r.Text(3), r.Text(4), r.Text(5)});
    return out;
}

std::optional<std::string> Rename(DbConnection& db, const std::string& actor, const std::string& id,
                                  const std::string& name) {
    auto player = Find(db, id);
    if (!player) return "no player " + id;
    try {
        db.Query("UPDATE users SET username = ?, username_lower = ?, update_time = ? WHERE id = ?",
                 {name, Lower(name), NowSeconds(), id});
    } catch (const DbError& e) {
        // Only a clash of unique values becomes an answer for the operator; other database errors
        // go on to the caller. Neither path reaches the log.
        if (e.kind == DbError::Kind::UniqueViolation) return "the name " + name + " belongs to another player";
        throw;
    }
    // `player` was read before the update, so it still holds the old name.
    Record(db, actor, "rename", id, player->username + " -> " + name);
    return std::nullopt;
}

namespace {

// A ban or a hide set or lifted: while either holds, the player's records stay off the board.
std::optional<std::string> SetState(DbConnection& db, const std::string& actor, const std::string& id, bool ban,
                                    bool on, const std::string& reason = "") {
    auto player = Find(db, id);
    if (!player) return "no player " + id;
    const bool now = ban ? player->banned : player->hidden, other = ban ? player->hidden : player->banned;
    // A repeat stops here, so the first ban's time and reason stay and the log gets no second
    // entry.
    if (now == on) return id + (on ? (ban ? " is banned already" : " is hidden already") : (ban ? " is not banned" : " is not hidden"));
    // Lifting a ban clears the reason along with the time; ToPlayer takes a non-null time as the
    // state itself.
    if (ban) db.Query("UPDATE users SET banned_at = ?, ban_reason = ? WHERE id = ?",
                      {on ? DbValue(NowSeconds()) : DbValue(nullptr), on ? DbValue(reason) : DbValue(nullptr), id});
    else db.Query("UPDATE users SET hidden_at = ? WHERE id = ?", {on ? DbValue(NowSeconds()) : DbValue(nullptr), id});
    // Setting either state moves the records off, even if the other already holds. Lifting one
    // brings them back only when the other is not set: for a player both banned and hidden, unban
    // leaves them off and a later unhide returns them.
    if (on) MoveOffBoard(db, id);
    else if (!other) MoveOntoBoard(db, id);
    Record(db, actor, ban ? (on ? "ban" : "unban") : (on ? "hide" : "unhide"), id, reason);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> Ban(DbConnection& db, const std::string& actor, const std::string& id,
                               const std::string& reason) {
    return SetState(db, actor, id, true, true, reason);
}
std::optional<std::string> Unban(DbConnection& db, const std::string& actor, const std::string& id) {
    return SetState(db, actor, id, true, false);
}
std::optional<std::string> Hide(DbConnection& db, const std::string& actor, const std::string& id) {
    return SetState(db, actor, id, false, true);
}
std::optional<std::string> Unhide(DbConnection& db, const std::string& actor, const std::string& id) {
    return SetState(db, actor, id, false, false);
}

std::optional<std::string> Remove(DbConnection& db, const std::string& actor, const std::string& id) {
    auto player = Find(db, id);
    if (!player) return "no player " + id;
    if (!player->score) return id + " has no record";
    // Both tables are cleared for all leaderboards, not just the global one whose score goes into
    // the log.
    db.Query("DELETE FROM leaderboard_records WHERE owner_id = ?", {id});
    db.Query("DELETE FROM leaderboard_hidden_records WHERE owner_id = ?", {id});
    Record(db, actor, "remove", id, "score " + std::to_string(*player->score));
    return std::nullopt;
}

std::int64_t LastLogId(DbConnection& db) {
    // MAX over an empty table is null, which COALESCE turns into 0. The aggregate yields one row
    // either way, so [0] exists.
    return db.Query("SELECT COALESCE(MAX(id), 0) FROM moderation_log")[0].Int(0);
}

void ModeratedPlayers(DbConnection& db, std::vector<std::string>& banned, std::vector<std::string>& hidden) {
    for (const auto& r : db.Query("SELECT id, banned_at, hidden_at FROM users WHERE banned_at IS NOT NULL OR "
                                  "hidden_at IS NOT NULL")) {
        // Appends without clearing the lists; a player with both states goes into both.
        if (r[1]) banned.push_back(r.Text(0));
        if (r[2]) hidden.push_back(r.Text(0));
    }
}

void SweepModeratedRecords(DbConnection& db) {
    // Writes no log row, so LastLogId stays the same, and does nothing when no moderated player
    // has a record on the board.
    MoveRecords(db, "leaderboard_records", "leaderboard_hidden_records",
                "owner_id IN (SELECT id FROM users WHERE banned_at IS NOT NULL OR hidden_at IS NOT NULL)", {});
}

}  // namespace lx::server::moderation
