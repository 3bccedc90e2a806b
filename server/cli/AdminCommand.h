#pragma once
#include <string>
#include <vector>

namespace lx::server {

// `lexorra-server admin …`: moderation on the server's database, beside running servers.
int RunAdmin(const std::vector<std::string>& args);
const char* AdminUsage();

}  // namespace lx::server
