/*
 * Builds the handler that maps a route's first captured group to a file under a fixed root. The
 * captured text passes a purely textual check, then is resolved on disk and compared with the
 * root, and only then is the reply pointed at the file. The file's bytes are not read here: the
 * reply carries its path and a content type taken from the name's extension.
 */
#include "front/StaticFiles.h"

#include <filesystem>
#include <unordered_map>

namespace lx::server {

namespace fs = std::filesystem;

namespace {

bool SafeRelative(const std::string& rel) {
    if (rel.empty() || rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // `<=` makes a trailing slash yield one last empty part: for "a/" the second pass starts at 2,
    // equal to the size, and refuses it.
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string::npos) slash = rel.size();
        const std::string_view part(rel.data() + start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

}  // namespace

std::string ContentTypeFor(const std::string& name) {
    static const std::unordered_map<std::string, std::string> types = {
        {".txt", "text/plain; charset=utf-8"}, {".gif", "image/gif"},        {".png", "image/png"},
        {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},      {".json", "application/json"},
        {".mp4", "video/mp4"},                 {".webm", "video/webm"},      {".html", "text/html; charset=utf-8"},
        {".css", "text/css"},                  {".js", "text/javascript"},   {".wasm", "application/wasm"},
        {".svg", "image/svg+xml"},             {".ogg", "audio/ogg"},        {".wav", "audio/wav"},
        {".data", "application/octet-stream"}, {".webmanifest", "application/manifest+json"},
        {".ico", "image/x-icon"},              {".ttf", "font/ttf"},         {".woff2", "font/woff2"},
    };
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        // From the last dot on, lowercased: "img/A.PNG" gives ".png".
        std::string ext = name.substr(dot);
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (auto it = types.find(ext); it != types.end()) return it->second;
    }
    return "application/octet-stream";
}

Handler StaticFiles(std::string root) {
    std::error_code ec;
    // Resolved once, when the route is set up, so that requests compare against a path already
    // free of links.
    const fs::path base = fs::weakly_canonical(fs::absolute(root, ec), ec);
    return [base](const Request& req, Response& res) {
        const std::string rel = req.matches.size() > 1 ? req.matches[1] : "";
        // The 404 is set first, so each early return below leaves a complete reply.
        res.Set(404, R"({"error":{"code":"not_found","message":"Not found."}})");
        if (!SafeRelative(rel)) return;
        std::error_code ec;
        const fs::path file = fs::canonical(base / rel, ec);
        if (ec || !fs::is_regular_file(file, ec)) return;
        // A link inside the folder may not lead out of it.
        auto [end, _] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
        // The root must be a whole-component prefix of the file: with root /srv/a, /srv/ab/x stops
        // matching at "ab".
        if (end != base.end()) return;
        res.status = 200;
        res.body.clear();
        res.contentType = ContentTypeFor(rel);
        res.filePath = file.string();
    };
}

}  // namespace lx::server
