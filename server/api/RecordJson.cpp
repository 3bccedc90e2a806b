#include "api/RecordJson.h"

#include "api/ApiSupport.h"

#include <charconv>
#include <utility>

namespace lx::server {

namespace {

// Ids, names and board names are plain printable ASCII: copied as they are. Anything else
// (escapes, other scripts, broken UTF-8) is left to the JSON library, so the text never differs.
void AppendString(std::string& out, const std::string& s) {
    for (const unsigned char c : s) {
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
            out += JsonText(s);
            return;
        }
    }
    out += '"';
    out += s;
    out += '"';
}

void Int(std::string& out, std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The keys in the JSON library's order (sorted).
void AppendRecord(std::string& out, const LeaderboardRecord& r) {
    out += "{\"leaderboard_id\":";
    AppendString(out, r.leaderboard);
    out += ",\"owner_id\":";
    AppendString(out, r.ownerId);
    for (const auto& [key, n] : {std::pair{",\"rank\":", r.rank}, {",\"score\":", r.score},
                                 {",\"subscore\":", r.subscore}, {",\"update_time\":", r.updateTime}}) {
        out += key;
        Int(out, n);
    }
    out += ",\"username\":";
    AppendString(out, r.username);
    out += '}';
}

constexpr size_t kRecordTextGuess = 160;

}  // namespace

nlohmann::json RecordJson(const LeaderboardRecord& r) {
    return {{"leaderboard_id", r.leaderboard}, {"owner_id", r.ownerId}, {"username", r.username}, {"score", r.score},
            {"subscore", r.subscore}, {"rank", r.rank}, {"update_time", r.updateTime}};
}

std::string RecordJsonText(const LeaderboardRecord& r) {
    std::string out;
    out.reserve(kRecordTextGuess + r.ownerId.size() + r.username.size());
    AppendRecord(out, r);
    return out;
}

std::string RecordsJsonText(const std::vector<LeaderboardRecord>& records) {
    std::string out;
    out.reserve(16 + kRecordTextGuess * records.size());
    out += "{\"records\":[";
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0) out += ',';
        AppendRecord(out, records[i]);
    }
    out += "]}";
    return out;
}

}  // namespace lx::server
