#pragma once
#include <string>
#include <string_view>

namespace lx {

// What the name field lets through. The server takes 1-20 ASCII letters, digits and '_'; the
// field never takes spaces or digits either, so what can be typed is letters and '_', at most
// MaxUsernameLength of them. Anything else (a '-', '!', an accented letter) is dropped as it
// is typed, rather than refused by the server after a sign-in the player cannot mend.
namespace UsernameRules {
constexpr size_t MaxUsernameLength = 20;
// The text the field keeps for what was typed: only the allowed characters, cut at the limit.
std::string FilterInput(std::string_view typed);
}  // namespace UsernameRules

}  // namespace lx
