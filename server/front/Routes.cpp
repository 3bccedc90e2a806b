/*
 * Keeps routes in two tables, exact paths and patterns, and picks one for a method and path. Add
 * and AddAsync both go through Insert, which chooses the table by the characters in the pattern.
 * Find tries the exact paths first, then the patterns in the order they were added, and returns
 * the fallback when none fits, so the caller gets a route either way.
 */
#include "front/Routes.h"

namespace lx::server {

namespace {
// `.` isn't listed, so a path like `/robots.txt` stays an exact route.
bool IsPattern(const std::string& p) { return p.find_first_of("()[]{}*+?|\\^$") != std::string::npos; }
}  // namespace

Routes::Routes() {
    _fallback.handler = [](const Request&, Response& res) {
        res.Set(404, R"({"error":{"code":"not_found","message":"Not found."}})");
    };
    _fallback.options.onIoThread = true;
    _fallback.label = "unmatched";
}

void Routes::Add(const std::string& method, const std::string& pattern, Handler handler, RouteOptions options) {
    Insert(pattern, Route{method, std::move(handler), options, pattern, nullptr});
}

void Routes::AddAsync(const std::string& method, const std::string& pattern, AsyncHandler handler,
                      RouteOptions options) {
    Insert(pattern, Route{method, nullptr, options, pattern, std::move(handler)});
}

void Routes::Insert(const std::string& pattern, Route route) {
    // The regex is built even when Compile succeeds, so a malformed pattern throws here, at
    // registration; Find uses it only when `plain` is empty.
    if (IsPattern(pattern)) _patterns.push_back({PathPattern::Compile(pattern), std::regex(pattern), std::move(route)});
    else _exact[pattern].push_back(std::move(route));
}

void Routes::SetFallback(Handler handler, RouteOptions options) {
    _fallback = {"", std::move(handler), options, "unmatched"};
}

void Routes::SetSocket(std::string path, SocketTaker taker) {
    _socketPath = std::move(path);
    _socket = std::move(taker);
}

const Route& Routes::Find(const std::string& method, const std::string& path, std::vector<std::string>& matches) const {
    matches.clear();
    if (auto it = _exact.find(path); it != _exact.end()) {
        // A known path with another method doesn't end the search: it goes on to the patterns and
        // may reach the fallback.
        for (const auto& r : it->second)
            if (r.method == method) {
                matches.push_back(path);
                return r;
            }
    }
    std::smatch m;
    for (const auto& p : _patterns) {
        if (p.route.method != method) continue;
        if (p.plain) {
            if (p.plain->Match(path, matches)) return p.route;
            continue;
        }
        if (!std::regex_match(path, m, p.re)) continue;
        for (const auto& g : m) matches.push_back(g.str());
        return p.route;
    }
    return _fallback;
}

const SocketTaker* Routes::Socket(const std::string& path) const {
    // Null unless a taker is set and the path is equal to its own.
    return _socket && path == _socketPath ? &_socket : nullptr;
}

}  // namespace lx::server
