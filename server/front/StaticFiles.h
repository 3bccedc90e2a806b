#pragma once
#include "front/Routes.h"

#include <string>

namespace lx::server {

// A handler serving the files below `root` for a route whose first group is the path inside it
// (`/cross/(.*)`): only regular files, never a path with "..", "." or empty parts, nor one that
// leaves the folder through a link. The file is sent from disk; anything else is a JSON 404.
Handler StaticFiles(std::string root);
// The content type the front sends for a file name.
std::string ContentTypeFor(const std::string& name);

}  // namespace lx::server
