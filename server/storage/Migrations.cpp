#include "storage/Storage.h"

namespace lx::server {

// An empty PostgreSQL text means the shared one suits both databases, as in entries 1 and 2. Entry
// 3 needs its own, because WITHOUT ROWID and triggers with an inline body are SQLite syntax that
// PostgreSQL rejects. For SQLite the second text is ignored, so a change to entry 3 must be made
// twice. The result is a reference into this Migration and lives only as long as it does.
const std::string& Migration::For(DbKind kind) const {
    return kind == DbKind::Postgres && !postgres.empty() ? postgres : sql;
}

namespace {

// The accounts' first columns (migrations 1 and 5).
std::string UserColumns() {
    return R"sql(  id TEXT PRIMARY KEY,
  custom_id TEXT NOT NULL UNIQUE,
  username TEXT,
  username_lower TEXT UNIQUE,
  display_name TEXT,
  avatar_url TEXT,
  create_time BIGINT NOT NULL,
  update_time BIGINT NOT NULL)sql";
}

// The board's records (migrations 1 and 5).
std::string RecordsTable(const std::string& name, const std::string& options) {
    return "CREATE TABLE " + name + R"sql( (
  leaderboard TEXT NOT NULL,
  owner_id TEXT NOT NULL REFERENCES users(id),
  score BIGINT NOT NULL,
  subscore BIGINT NOT NULL,
  reach_key BIGINT NOT NULL,
  create_time BIGINT NOT NULL,
  update_time BIGINT NOT NULL,
  PRIMARY KEY (leaderboard, owner_id)
))sql" + options + ";";
}

std::string ModerationSchema(const std::string& logKey) {
    return R"sql(
ALTER TABLE users ADD COLUMN banned_at BIGINT;
ALTER TABLE users ADD COLUMN ban_reason TEXT;
ALTER TABLE users ADD COLUMN hidden_at BIGINT;
CREATE INDEX users_moderated ON users (id) WHERE banned_at IS NOT NULL OR hidden_at IS NOT NULL;
CREATE TABLE leaderboard_hidden_records AS SELECT * FROM leaderboard_records WHERE 0 = 1;
CREATE UNIQUE INDEX leaderboard_hidden_owner ON leaderboard_hidden_records (leaderboard, owner_id);
CREATE TABLE moderation_log (
  id )sql" + logKey + R"sql(,
  at BIGINT NOT NULL,
  actor TEXT NOT NULL,
  action TEXT NOT NULL,
  target TEXT NOT NULL,
  detail TEXT NOT NULL
);
)sql";
}

// SQLite's triggers that keep the score and band counts, on leaderboard_records (migrations 3 and 5).
std::string SqliteCountTriggers() {
    return R"sql(CREATE TRIGGER leaderboard_records_counted_insert AFTER INSERT ON leaderboard_records BEGIN
  INSERT INTO leaderboard_score_counts (leaderboard, score, players) VALUES (NEW.leaderboard, NEW.score, 1)
    ON CONFLICT (leaderboard, score) DO UPDATE SET players = players + 1;
  INSERT INTO leaderboard_band_counts (leaderboard, band, players) VALUES (NEW.leaderboard, NEW.score >> 6, 1)
    ON CONFLICT (leaderboard, band) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER leaderboard_records_counted_update AFTER UPDATE OF leaderboard, score ON leaderboard_records
  WHEN OLD.score <> NEW.score OR OLD.leaderboard <> NEW.leaderboard BEGIN
  UPDATE leaderboard_score_counts SET players = players - 1 WHERE leaderboard = OLD.leaderboard AND score = OLD.score;
  INSERT INTO leaderboard_score_counts (leaderboard, score, players) VALUES (NEW.leaderboard, NEW.score, 1)
    ON CONFLICT (leaderboard, score) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER leaderboard_records_banded_update AFTER UPDATE OF leaderboard, score ON leaderboard_records
  WHEN OLD.score >> 6 <> NEW.score >> 6 OR OLD.leaderboard <> NEW.leaderboard BEGIN
  UPDATE leaderboard_band_counts SET players = players - 1 WHERE leaderboard = OLD.leaderboard AND band = OLD.score >> 6;
  INSERT INTO leaderboard_band_counts (leaderboard, band, players) VALUES (NEW.leaderboard, NEW.score >> 6, 1)
    ON CONFLICT (leaderboard, band) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER leaderboard_records_counted_delete AFTER DELETE ON leaderboard_records BEGIN
  UPDATE leaderboard_score_counts SET players = players - 1 WHERE leaderboard = OLD.leaderboard AND score = OLD.score;
  UPDATE leaderboard_band_counts SET players = players - 1 WHERE leaderboard = OLD.leaderboard AND band = OLD.score >> 6;
END;
)sql";
}

// Players and their records clustered by their keys: every request arrives with the player's id,
// and a rowid table reached its row through the key's index, then the table (three or four pages
// more per lookup, on every read and raise). The ranking index holds the same columns, without the
// rowid. Columns, constraints and their order stay as they were, so every statement answers the
// same.
std::string SqliteClusteredTables() {
    return R"sql(
CREATE TABLE users_clustered (
)sql" + UserColumns() + R"sql(,
  banned_at BIGINT,
  ban_reason TEXT,
  hidden_at BIGINT
) WITHOUT ROWID;
INSERT INTO users_clustered SELECT id, custom_id, username, username_lower, display_name, avatar_url, create_time,
  update_time, banned_at, ban_reason, hidden_at FROM users;
)sql" + RecordsTable("leaderboard_records_clustered", " WITHOUT ROWID") + R"sql(
INSERT INTO leaderboard_records_clustered SELECT leaderboard, owner_id, score, subscore, reach_key, create_time,
  update_time FROM leaderboard_records;
DROP TABLE leaderboard_records;
DROP TABLE users;
ALTER TABLE users_clustered RENAME TO users;
ALTER TABLE leaderboard_records_clustered RENAME TO leaderboard_records;
CREATE INDEX users_moderated ON users (id) WHERE banned_at IS NOT NULL OR hidden_at IS NOT NULL;
CREATE INDEX leaderboard_rank ON leaderboard_records (leaderboard, score, subscore, reach_key, owner_id);
)sql" + SqliteCountTriggers();
}

}  // namespace

const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> list = {
        // 1: accounts and the leaderboard with its ranking index.
        {R"sql(
CREATE TABLE users (
)sql" + UserColumns() + R"sql(
);
)sql" + RecordsTable("leaderboard_records", "") + R"sql(
CREATE INDEX leaderboard_rank ON leaderboard_records (leaderboard, score, subscore, reach_key, owner_id);
)sql",
         ""},
        // 2: analytics events, one per (install, seq) so a batch sent twice is kept once.
        {R"sql(
CREATE TABLE analytics_events (
  install_id TEXT NOT NULL,
  seq BIGINT NOT NULL,
  name TEXT NOT NULL,
  params TEXT NOT NULL,
  channel TEXT,
  event_time TEXT NOT NULL,
  receive_time BIGINT NOT NULL,
  PRIMARY KEY (install_id, seq)
);
CREATE INDEX analytics_events_received ON analytics_events (receive_time);
)sql",
         ""},
        // 3: how many players hold each score, and each band of 64 scores, kept by triggers in
        // the writing transaction. A rank sums the bands above, the scores above in its own band
        // and counts the equal records: a few hundred rows at most, where counting every better
        // record took ~100 ms in the middle of a million.
        {R"sql(
CREATE TABLE leaderboard_score_counts (
  leaderboard TEXT NOT NULL,
  score BIGINT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (leaderboard, score)
) WITHOUT ROWID;
CREATE TABLE leaderboard_band_counts (
  leaderboard TEXT NOT NULL,
  band BIGINT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (leaderboard, band)
) WITHOUT ROWID;
INSERT INTO leaderboard_score_counts (leaderboard, score, players)
  SELECT leaderboard, score, COUNT(*) FROM leaderboard_records GROUP BY leaderboard, score;
INSERT INTO leaderboard_band_counts (leaderboard, band, players)
  SELECT leaderboard, score >> 6, COUNT(*) FROM leaderboard_records GROUP BY leaderboard, score >> 6;
)sql" + SqliteCountTriggers(),
         // PostgreSQL: once per statement, over all its rows (a batch writes many), taking the
         // count rows in order, scores then bands, so that batches of several servers never wait
         // in a circle. Every raise rewrites a count row or two: room on each page keeps the new
         // versions beside the old (no index change), and a vacuum after every 10 000 of them
         // keeps the tables small.
         R"sql(
CREATE TABLE leaderboard_score_counts (
  leaderboard TEXT NOT NULL,
  score BIGINT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (leaderboard, score)
) WITH (fillfactor = 50, autovacuum_vacuum_scale_factor = 0, autovacuum_vacuum_threshold = 10000);
CREATE TABLE leaderboard_band_counts (
  leaderboard TEXT NOT NULL,
  band BIGINT NOT NULL,
  players BIGINT NOT NULL,
  PRIMARY KEY (leaderboard, band)
) WITH (fillfactor = 50, autovacuum_vacuum_scale_factor = 0, autovacuum_vacuum_threshold = 10000);
INSERT INTO leaderboard_score_counts (leaderboard, score, players)
  SELECT leaderboard, score, COUNT(*) FROM leaderboard_records GROUP BY leaderboard, score;
INSERT INTO leaderboard_band_counts (leaderboard, band, players)
  SELECT leaderboard, score >> 6, COUNT(*) FROM leaderboard_records GROUP BY leaderboard, score >> 6;
CREATE FUNCTION leaderboard_count_changes() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO leaderboard_score_counts AS c (leaderboard, score, players)
      SELECT leaderboard, score, SUM(d) FROM (SELECT leaderboard, score, 1 AS d FROM new_rows) t
      GROUP BY leaderboard, score HAVING SUM(d) <> 0 ORDER BY leaderboard, score
      ON CONFLICT (leaderboard, score) DO UPDATE SET players = c.players + excluded.players;
    INSERT INTO leaderboard_band_counts AS c (leaderboard, band, players)
      SELECT leaderboard, score >> 6, SUM(d) FROM (SELECT leaderboard, score, 1 AS d FROM new_rows) t
      GROUP BY leaderboard, score >> 6 HAVING SUM(d) <> 0 ORDER BY leaderboard, score >> 6
      ON CONFLICT (leaderboard, band) DO UPDATE SET players = c.players + excluded.players;
  ELSIF TG_OP = 'UPDATE' THEN
    INSERT INTO leaderboard_score_counts AS c (leaderboard, score, players)
      SELECT leaderboard, score, SUM(d) FROM (SELECT leaderboard, score, 1 AS d FROM new_rows UNION ALL SELECT leaderboard, score, -1 FROM old_rows) t
      GROUP BY leaderboard, score HAVING SUM(d) <> 0 ORDER BY leaderboard, score
      ON CONFLICT (leaderboard, score) DO UPDATE SET players = c.players + excluded.players;
    INSERT INTO leaderboard_band_counts AS c (leaderboard, band, players)
      SELECT leaderboard, score >> 6, SUM(d) FROM (SELECT leaderboard, score, 1 AS d FROM new_rows UNION ALL SELECT leaderboard, score, -1 FROM old_rows) t
      GROUP BY leaderboard, score >> 6 HAVING SUM(d) <> 0 ORDER BY leaderboard, score >> 6
      ON CONFLICT (leaderboard, band) DO UPDATE SET players = c.players + excluded.players;
  ELSE
    INSERT INTO leaderboard_score_counts AS c (leaderboard, score, players)
      SELECT leaderboard, score, SUM(d) FROM (SELECT leaderboard, score, -1 AS d FROM old_rows) t
      GROUP BY leaderboard, score HAVING SUM(d) <> 0 ORDER BY leaderboard, score
      ON CONFLICT (leaderboard, score) DO UPDATE SET players = c.players + excluded.players;
    INSERT INTO leaderboard_band_counts AS c (leaderboard, band, players)
      SELECT leaderboard, score >> 6, SUM(d) FROM (SELECT leaderboard, score, -1 AS d FROM old_rows) t
      GROUP BY leaderboard, score >> 6 HAVING SUM(d) <> 0 ORDER BY leaderboard, score >> 6
      ON CONFLICT (leaderboard, band) DO UPDATE SET players = c.players + excluded.players;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER leaderboard_records_counted_insert AFTER INSERT ON leaderboard_records
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION leaderboard_count_changes();
CREATE TRIGGER leaderboard_records_counted_update AFTER UPDATE ON leaderboard_records
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION leaderboard_count_changes();
CREATE TRIGGER leaderboard_records_counted_delete AFTER DELETE ON leaderboard_records
  REFERENCING OLD TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION leaderboard_count_changes();
)sql"},
        // 4: moderation. Bans and hides of players, and the audit of every moderation action;
        // the records of a hidden or banned player are kept off the board, in a table of their
        // own, so that ranks and their counts never see them.
        {ModerationSchema("INTEGER PRIMARY KEY"), ModerationSchema("BIGSERIAL PRIMARY KEY")},
        // 5: SQLite's players and records clustered by their keys; PostgreSQL's stay as they are.
        {SqliteClusteredTables(), "SELECT 1"},
    };
    return list;
}

}  // namespace lx::server
