#pragma once
#include <string>

namespace lx::server {

bool IsValidUtf8(const std::string& s);
// Valid UTF-8 without C0/C1 control characters or DEL.
bool IsPrintableText(const std::string& s);
bool ValidCustomId(const std::string& id);        // 6-128 bytes of printable text
bool ValidUsername(const std::string& name);      // 1-20 of A-Z a-z 0-9 _
bool ValidAvatarName(const std::string& avatar);  // "avatar_1" … "avatar_6"
bool ValidDisplayName(const std::string& name);   // up to 64 bytes of printable text

}  // namespace lx::server
