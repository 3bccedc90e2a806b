#include "screens/leaderboard/UsernameRules.h"

namespace lx::UsernameRules {

namespace {
bool Allowed(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
}  // namespace

std::string FilterInput(std::string_view typed) {
    std::string kept;
    // Bytes of a multi-byte character are all >= 0x80, so an accented letter goes whole.
    for (unsigned char c : typed)
        if (Allowed(c) && kept.size() < MaxUsernameLength) kept += static_cast<char>(c);
    return kept;
}

}  // namespace lx::UsernameRules
