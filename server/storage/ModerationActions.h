#pragma once
#include "storage/Database.h"

#include <optional>
#include <string>
#include <vector>

namespace lx::server {

// The operator's moderation, as SQL on one connection, each action in its caller's transaction and
// logged in moderation_log with who did it. Running servers pick the changes up within a second
// (Storage watches the log).
namespace moderation {

struct Player {
    std::string id, customId, username;
    std::optional<std::int64_t> score;  // the best on "global", on the board or kept off it
    bool banned = false, hidden = false;
    std::string banReason;
    std::int64_t createTime = 0;
};

struct LogEntry {
    std::int64_t id = 0, at = 0;
    std::string actor, action, target, detail;
};

// Newest accounts first; `filter` "banned" or "hidden" keeps only those.
std::vector<Player> List(DbConnection& db, const std::string& filter, int limit);
// By id or device id exactly, or by a part of the name in any case.
std::vector<Player> Search(DbConnection& db, const std::string& text, int limit);
std::optional<Player> Find(DbConnection& db, const std::string& id);
std::vector<LogEntry> Log(DbConnection& db, int limit);

// Each returns an error text when the action cannot be done (no such player, a taken name, …).
std::optional<std::string> Rename(DbConnection& db, const std::string& actor, const std::string& id,
                                  const std::string& name);
std::optional<std::string> Ban(DbConnection& db, const std::string& actor, const std::string& id,
                               const std::string& reason);
std::optional<std::string> Unban(DbConnection& db, const std::string& actor, const std::string& id);
std::optional<std::string> Hide(DbConnection& db, const std::string& actor, const std::string& id);
std::optional<std::string> Unhide(DbConnection& db, const std::string& actor, const std::string& id);
// Deletes the player's record (on the board or kept off it); their next score write starts a new one.
std::optional<std::string> Remove(DbConnection& db, const std::string& actor, const std::string& id);

// For a running server: the newest log entry's id, the moderated players, and moving any record
// of theirs that reached the board (a write in flight while a ban landed) off it again.
std::int64_t LastLogId(DbConnection& db);
void ModeratedPlayers(DbConnection& db, std::vector<std::string>& banned, std::vector<std::string>& hidden);
void SweepModeratedRecords(DbConnection& db);

}  // namespace moderation
}  // namespace lx::server
