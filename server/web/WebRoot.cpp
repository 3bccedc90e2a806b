/*
 * Answers GET requests from a directory of static files, choosing a precompressed twin when the
 * client takes one. The constructor resolves the root and builds the security headers once; each
 * request then only reads them. A request path passes a character check, then a resolved-path
 * check, before its file is used for the validator, the caching rule and the reply. A false result
 * from Answer means the path is not served from here, which Fallback turns into a 404.
 */
#include "web/WebRoot.h"

#include "front/StaticFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lx::server {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Calls `each` with every trimmed item of a comma-separated header value.
template <typename F>
void ForEachItem(std::string_view value, F each) {
    // An empty item between two commas still reaches `each`, but a trailing comma adds none:
    // "gzip," gives just "gzip".
    while (!value.empty()) {
        const size_t comma = value.find(',');
        each(Trim(value.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
}

// Plain names only: no empty, "." or ".." part, no hidden file, nothing a shell or a decoder
// would read twice.
bool PlainRelativePath(std::string_view rel) {
    // partStart is true right after a slash and at the beginning, so "a//b" and "/a" fail on the
    // slash and "../a" on its first dot. A '%' or a backslash is refused as not plain.
    if (rel.empty()) return false;
    bool partStart = true;
    for (const char c : rel) {
        if (c == '/') {
            if (partStart) return false;
            partStart = true;
            continue;
        }
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        if (!plain || (partStart && c == '.')) return false;
        partStart = false;
    }
    // Still at a part's start here means the path ended in a slash, as "assets/" does.
    return !partStart;
}

// Compares whole path components, not characters: with base /srv/web, /srv/website/a.js is
// outside, since "website" differs from "web". Both paths must already be resolved, or links and
// ".." would make the comparison meaningless.
bool Inside(const fs::path& base, const fs::path& file) {
    auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return end == base.end();
}

// The regular file at `path` when it resolves inside `base` (a link may not lead out).
std::optional<fs::path> RegularInside(const fs::path& base, const fs::path& path) {
    std::error_code ec;
    // canonical follows every link and fails for a missing file, so absence and a link leading out
    // both end as nullopt.
    fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(real, ec) || !Inside(base, real)) return std::nullopt;
    return real;
}

// Whether the client takes `coding` (RFC 9110 12.5.3: an explicit q=0 refuses; "*" stands for
// every coding not named).
bool Accepts(std::string_view header, std::string_view coding) {
    // Kept apart so that order does not matter: "*, gzip;q=0" refuses gzip although the star
    // accepts it. With neither present, as for an empty header, the answer is no.
    std::optional<bool> named, star;
    ForEachItem(header, [&](std::string_view item) {
        const size_t semi = item.find(';');
        const std::string name = Lower(Trim(item.substr(0, semi)));
        bool ok = true;
        if (semi != std::string_view::npos) {
            std::string_view param = Trim(item.substr(semi + 1));
            if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
                double q = 1;
                // A q that can't be read as a number leaves the coding accepted.
                if (std::sscanf(std::string(param.substr(2)).c_str(), "%lf", &q) == 1) ok = q > 0;
            }
        }
        if (name == coding) named = ok;
        else if (name == "*") star = ok;
    });
    return named ? *named : star.value_or(false);
}

// index.3f9a1c2e.js, chunk-0123456789abcdef.wasm: a name that changes whenever the content does
// (a part after the first of at least 8 lower-case hex digits).
bool HashedName(std::string_view name) {
    // The extension is cut off first, so it can't count as the hash. In "my-facade.js" the part
    // "facade" is hex but has only 6 characters, so the name is not hashed.
    const size_t ext = name.rfind('.');
    if (ext == std::string_view::npos) return false;
    const std::string_view stem = name.substr(0, ext);
    size_t start = stem.find_first_of(".-");
    while (start != std::string_view::npos) {
        const size_t end = stem.find_first_of(".-", start + 1);
        const std::string_view part = stem.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1);
        if (part.size() >= 8 && std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }))
            return true;
        start = end;
    }
    return false;
}

std::string CacheControlFor(const std::string& rel) {
    const std::string name = fs::path(rel).filename().string();
    // These names win over a hash in them: they are always revalidated, so a client learns of a
    // new build's files. The year-long lifetime below is for names whose content can't change
    // under them.
    const bool entry = name == "sw.js" || name.ends_with(".html") || name.ends_with(".webmanifest");
    if (!entry && HashedName(name)) return "public, max-age=31536000, immutable";
    return "no-cache";
}

bool Matches(std::string_view ifNoneMatch, const std::string& etag) {
    bool hit = false;
    ForEachItem(ifNoneMatch, [&](std::string_view tag) {
        if (tag.starts_with("W/")) tag.remove_prefix(2);  // weak comparison, as for GET
        if (tag == "*" || tag == etag) hit = true;
    });
    return hit;
}

}  // namespace

std::string WebRoot::DefaultPolicy() {
    return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; worker-src 'self'; "
           "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

WebRoot::WebRoot(std::string root, std::string contentSecurityPolicy) {
    std::error_code ec;
    // Resolved here because RegularInside compares it with canonical file paths; a root left as a
    // link would match none of them.
    _root = fs::weakly_canonical(fs::absolute(root, ec), ec).string();
    _security = {{"Content-Security-Policy", contentSecurityPolicy.empty() ? DefaultPolicy() : std::move(contentSecurityPolicy)},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "no-referrer"},
                 {"X-Frame-Options", "DENY"},
                 {"Cross-Origin-Opener-Policy", "same-origin"}};
}

// Leaves `res` untouched whenever it returns false, as the reset comes after the last check that
// can fail.
bool WebRoot::Answer(const Request& req, Response& res) const {
    const std::string& path = req.path;
    if (req.method != "GET" || path.empty() || path[0] != '/') return false;
    const std::string rel = path == "/" ? "index.html" : path.substr(1);
    if (!PlainRelativePath(rel)) return false;
    const fs::path base(_root);
    const auto file = RegularInside(base, base / rel);
    if (!file) return false;

    fs::path chosen = *file;
    std::string coding;
    bool variants = false;
    const std::string accepted = req.Header("Accept-Encoding");
    // Order is preference: br is tried first, and a filled `coding` stops gzip from replacing it.
    // `variants` is set by a twin's mere existence, so Vary also goes out with the uncompressed
    // reply, keeping caches from handing it to the wrong client.
    for (const auto& [name, ext] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        const auto twin = RegularInside(base, base / (rel + ext));
        variants = variants || twin;
        if (twin && coding.empty() && Accepts(accepted, name)) {
            chosen = *twin;
            coding = name;
        }
    }
    struct stat st {};
    if (::stat(chosen.c_str(), &st) != 0) return false;
    char tag[80];
    // Size and modification time in nanoseconds, both hex, then the coding: a 4096-byte br twin
    // gives "1000-<time>-br". The suffix keeps the encoded and plain forms from sharing a tag.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec),
                  coding.empty() ? "" : "-", coding.c_str());
    const std::string etag = tag;

    res = Response{};
    // Typed by the requested name, not the chosen file, so app.js.br still goes out as app.js
    // would.
    res.contentType = ContentTypeFor(rel);
    res.headers.emplace_back("ETag", etag);
    res.headers.emplace_back("Cache-Control", CacheControlFor(rel));
    if (variants) res.headers.emplace_back("Vary", "Accept-Encoding");
    if (Matches(req.Header("If-None-Match"), etag)) {
        res.status = 304;
    } else {
        if (!coding.empty()) res.headers.emplace_back("Content-Encoding", coding);
        res.filePath = chosen.string();
    }
    res.headers.insert(res.headers.end(), _security.begin(), _security.end());
    return true;
}

Handler WebRoot::Fallback() const {
    // The handler holds a bare `this`, so the WebRoot must outlive it.
    return [this](const Request& req, Response& res) {
        if (Answer(req, res)) return;
        res.Set(404, R"({"error":{"code":"not_found","message":"Not found."}})");
    };
}

}  // namespace lx::server
