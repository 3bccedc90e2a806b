#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lx::server {

// A request as the handlers see it: the front has parsed, limited and decoded it.
struct Request {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::vector<std::pair<std::string, std::string>> params;   // the query, decoded ('+' is a space)
    // As sent, looked up without regard to case; they point into the front's parsed request,
    // valid while the handler runs.
    std::vector<std::pair<std::string_view, std::string_view>> headers;
    std::vector<std::string> matches;  // the route pattern's groups; [0] is the whole path
    std::string body;
    std::string remoteAddress;

    std::string Header(std::string_view name) const;
    bool HasParam(std::string_view name) const;
    std::string Param(std::string_view name) const;  // the first value, or empty
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // further fields (Retry-After, …)
    std::string filePath;  // when set, this file is the body (sent from disk, not held in memory)

    void Set(int s, std::string text, std::string type = "application/json") {
        status = s;
        body = std::move(text);
        contentType = std::move(type);
    }
};

// Percent-decoding; `plusIsSpace` for query strings.
std::string UrlDecode(std::string_view s, bool plusIsSpace);
// Splits a query string into decoded name/value pairs.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view query);

}  // namespace lx::server
