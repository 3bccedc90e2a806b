#pragma once
#include "front/Routes.h"

#include <string>
#include <utility>
#include <vector>

namespace lx::server {

// The browser build (`--web-root DIR`) served beside the API on one origin. Only regular files
// below the folder whose path parts are plain names (letters, digits, '-', '_', '.', never one
// starting with '.'), so no request reaches outside it, a hidden file, or a link leading out.
// A file with a precompressed twin (NAME.br, NAME.gz) is sent as the one the client accepts,
// brotli first. The page, its worker and its manifest are revalidated every time (no-cache,
// with an ETag); a name carrying a content hash (`index.3f9a1c2e.js`) never changes and is
// immutable; the rest are revalidated too, which costs a 304.
class WebRoot {
public:
    explicit WebRoot(std::string root, std::string contentSecurityPolicy = "");
    // Its own origin only; WebAssembly may be compiled (nothing else evaluated); styles inline in
    // the page; blobs for the images and sounds the runtime unpacks; nobody may frame the game.
    static std::string DefaultPolicy();

    // Answers a GET of req.path ("/" is index.html) with the file, or 304 when the client's copy
    // is current. Returns false, leaving `res` alone, when the folder holds no such file.
    bool Answer(const Request& req, Response& res) const;
    // The fallback route: the folder's files, and the JSON 404 for anything else.
    Handler Fallback() const;
    // What the page's replies carry.
    const std::vector<std::pair<std::string, std::string>>& SecurityHeaders() const { return _security; }

private:
    std::string _root;  // canonical
    std::vector<std::pair<std::string, std::string>> _security;
};

}  // namespace lx::server
