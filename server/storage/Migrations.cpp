#include "storage/Storage.h"

namespace lx::server {

const std::vector<std::string>& Migrations() {
    static const std::vector<std::string> list = {
        // 1: accounts and the leaderboard with its ranking index.
        R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  custom_id TEXT NOT NULL UNIQUE,
  username TEXT,
  username_lower TEXT UNIQUE,
  display_name TEXT,
  avatar_url TEXT,
  create_time BIGINT NOT NULL,
  update_time BIGINT NOT NULL
);
CREATE TABLE leaderboard_records (
  leaderboard TEXT NOT NULL,
  owner_id TEXT NOT NULL REFERENCES users(id),
  score BIGINT NOT NULL,
  subscore BIGINT NOT NULL,
  reach_key BIGINT NOT NULL,
  create_time BIGINT NOT NULL,
  update_time BIGINT NOT NULL,
  PRIMARY KEY (leaderboard, owner_id)
);
CREATE INDEX leaderboard_rank ON leaderboard_records (leaderboard, score, subscore, reach_key, owner_id);
)sql",
        // 2: analytics events, one per (install, seq) so a batch sent twice is kept once.
        R"sql(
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
    };
    return list;
}

}  // namespace lx::server
