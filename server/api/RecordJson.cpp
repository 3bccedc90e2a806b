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

void Key(std::string& out, const char* name) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void Field(std::string& out, const char* name, const std::string& value) {
    Key(out, name);
    AppendString(out, value);
}

void Field(std::string& out, const char* name, std::int64_t value) {
    Key(out, name);
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

nlohmann::json RecordJson(const LeaderboardRecord& r) {
    return {{"leaderboard_id", r.leaderboard}, {"owner_id", r.ownerId}, {"username", r.username}, {"score", r.score},
            {"subscore", r.subscore}, {"rank", r.rank}, {"update_time", r.updateTime}};
}

std::string RecordJsonText(const LeaderboardRecord& r) {
    std::string out;
    out.reserve(160 + r.ownerId.size() + r.username.size());
    out += '{';
    // The keys in the JSON library's order (sorted).
    Field(out, "leaderboard_id", r.leaderboard);
    Field(out, "owner_id", r.ownerId);
    for (const auto& [name, n] : {std::pair{"rank", r.rank}, {"score", r.score}, {"subscore", r.subscore},
                                  {"update_time", r.updateTime}})
        Field(out, name, n);
    Field(out, "username", r.username);
    out += '}';
    return out;
}

}  // namespace lx::server
