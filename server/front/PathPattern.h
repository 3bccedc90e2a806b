#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lx::server {

// A route pattern matched without std::regex, whose backtracking executor cost a request more
// instructions than the rest of its routing and reply together. Only the shapes routes use are
// taken: literal text and whole groups of one bracket class or `.` with `{m,n}`, `{m}`, `*` or
// `+`, e.g. `/v1/leaderboard/([A-Za-z0-9_]{1,32})/around`. It accepts, rejects and captures
// exactly as std::regex_match would with the same pattern.
class PathPattern {
public:
    // Empty when the pattern uses anything else (it is then left to std::regex).
    static std::optional<PathPattern> Compile(const std::string& pattern);
    // On a match, `groups` holds the whole path and then each group's text.
    bool Match(const std::string& path, std::vector<std::string>& groups) const;

private:
    struct Piece {
        std::string literal;  // text to match as it is, or else a group:
        bool any = false;     // `.`: every character but a line end
        bool allowed[256] = {};
        size_t min = 0, max = 0;
    };
    bool MatchFrom(size_t piece, const std::string& path, size_t at, std::vector<size_t>& ends) const;
    std::vector<Piece> _pieces;
};

}  // namespace lx::server
