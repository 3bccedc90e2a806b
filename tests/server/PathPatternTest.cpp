// Route patterns are matched without std::regex: every path must be accepted, refused and
// captured exactly as std::regex_match does with the same pattern.
#include "front/PathPattern.h"
#include "front/Routes.h"

#include <gtest/gtest.h>

#include <regex>

using namespace lx::server;

namespace {

// Gives the reference answer the plain matcher is held to. The result starts with the whole match
// and the captures follow in pattern order, the layout the vector filled by Match must have too. A
// refused path gives nullopt, which keeps it apart from a match whose captures are empty.
std::optional<std::vector<std::string>> ByRegex(const std::string& pattern, const std::string& path) {
    std::smatch m;
    if (!std::regex_match(path, m, std::regex(pattern))) return std::nullopt;
    std::vector<std::string> groups;
    for (const auto& g : m) groups.push_back(g.str());
    return groups;
}

}  // namespace

TEST(PathPattern, AcceptsRefusesAndCapturesAsTheRegexDoes) {
    const std::string board = R"(/v1/leaderboard/([A-Za-z0-9_]{1,32}))";
    const std::string around = R"(/v1/leaderboard/([A-Za-z0-9_]{1,32})/around)";
    const std::string cross = R"(/cross/(.*))";
    // On "/g/a_b_x" the group in the fifth pattern first takes "a_b_x", then gives back "_x" and
    // captures "a_b". On "/f/a/b/c" the sixth captures "a/b" and "c".
    const std::vector<std::string> patterns = {
        board, around, cross,
        R"(/a/([a-z]{2})/([0-9]+))",
        R"(/g/([a-z_]*)_x)",         // the group must give back what the literal needs
        R"(/f/(.*)/(.*))",           // greedy: the first group takes the last slash
        R"(/r/([a-c_]{1,2}))",
    };
    // The longest name {1,32} accepts; with one more "b" it must be refused.
    const std::string b32(32, 'b');
    // The strings built with an explicit length hold a NUL that a plain literal would be cut at:
    // 22 characters, the NUL and "x" make 24.
    const std::vector<std::string> paths = {
        "/v1/leaderboard/global", "/v1/leaderboard/global/around", "/v1/leaderboard/", "/v1/leaderboard",
        "/v1/leaderboard/" + b32, "/v1/leaderboard/" + b32 + "b", "/v1/leaderboard/" + b32 + "/around",
        "/v1/leaderboard/glo-bal", "/v1/leaderboard/glob al", "/v1/leaderboard/global/", "/v1/leaderboard/global/aroundx",
        "/v1/leaderboard/global/around/", "/v1/leaderboard/Gl_0bal", "/v1/leaderboard/caf\xc3\xa9",
        "/v1/leaderboard/global\n", std::string("/v1/leaderboard/global\0x", 24), "/V1/leaderboard/global", "v1/leaderboard/global",
        "/cross/", "/cross", "/cross/android/lexorra.txt", "/cross/../etc/passwd", "/cross/a\nb", "/cross/a\rb",
        std::string("/cross/a\0b", 10), "/cross/\xff\x80",
        "/a/ab/1", "/a/ab/", "/a/abc/1", "/a/a/1", "/a/ab/123x", "/a/ab/0123",
        "/g/ab_x", "/g/_x", "/g/a_b_x", "/g/x", "/g/ab_", "/g/__x",
        "/f/a/b", "/f/a/b/c", "/f//", "/f/abc",
        "/r/_", "/r/a_", "/r/__a", "/r/d", "/r/", "",
    };
    for (const auto& pattern : patterns) {
        const auto plain = PathPattern::Compile(pattern);
        // Compile may return nothing, so this must hold before plain is dereferenced below.
        ASSERT_TRUE(plain) << pattern;
        for (const auto& path : paths) {
            std::vector<std::string> groups;
            const bool matched = plain->Match(path, groups);
            const auto expected = ByRegex(pattern, path);
            EXPECT_EQ(matched, expected.has_value()) << pattern << " on " << path;
            // Captures are compared only when both sides match: a refusal has no expected groups
            // to read, and a disagreement is already reported above.
            if (expected && matched) {
                EXPECT_EQ(groups, *expected) << pattern << " on " << path;
            }
        }
    }
}

// Each pattern holds one construct Compile must decline, such as alternation, a negated class, an
// open-ended count or a class outside a group.
TEST(PathPattern, LeavesOtherShapesToTheRegex) {
    for (const char* pattern : {R"(/a/(x|y))", R"(/a/([^/]+))", R"(/a/(b)?)", R"(/a.b/([a-z]+))", R"(/a/([a-z]{2,}))",
                                R"(/a/([\w]+))", R"(/a/[a-z]+)", R"(^/a/([a-z]+)$)", R"(/a/(([a-z])+))"})
        EXPECT_FALSE(PathPattern::Compile(pattern)) << pattern;

    // Such a route still answers through the regex.
    Routes routes;
    routes.Get(R"(/u/([^/]+))", [](const Request&, Response&) {});
    std::vector<std::string> matches;
    EXPECT_EQ(routes.Find("GET", "/u/some one", matches).label, R"(/u/([^/]+))");
    EXPECT_EQ(matches, (std::vector<std::string>{"/u/some one", "some one"}));
    // [^/]+ cannot cross the second slash, so no route fits and the label says so.
    EXPECT_EQ(routes.Find("GET", "/u/a/b", matches).label, "unmatched");
}
