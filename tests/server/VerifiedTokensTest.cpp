// The cache of verified session tokens must never accept what the full check would refuse.
#include "auth/VerifiedTokens.h"

#include <gtest/gtest.h>

using namespace lx::server;

namespace {

// The clock handed to the cache. Tests move it forward by hand instead of waiting for a token to
// expire.
std::int64_t g_now = 0;
std::int64_t FakeNow() { return g_now; }

TEST(VerifiedTokens, AcceptsOnlyWhatTheSignerWouldAccept) {
    const TokenSigner signer("verified-tokens-test-key-0123456789");
    VerifiedTokens cache(signer, 64, &FakeNow);
    // Starts at the signer's own time, so that the 600 seconds of a token mean the same to signer
    // and cache.
    g_now = TokenSigner::Now();
    const std::string session = signer.Issue("user-1", "session", 600);
    const std::string refresh = signer.Issue("user-1", "refresh", 600);

    ASSERT_TRUE(cache.Verify(session, "session"));  // verified in full, now remembered
    auto again = cache.Verify(session, "session");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->userId, "user-1");

    struct Case {
        const char* what;
        std::string token, type;
    };
    std::string altered = session;
    // Picks B if the character is already A, so the altered token differs from the original
    // whatever was there.
    altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
    const std::vector<Case> refused = {
        {"a remembered session token asked for as a refresh token", session, "refresh"},
        {"a refresh token asked for as a session", refresh, "session"},
        {"a remembered token with one character changed", altered, "session"},
        {"a remembered token with a character added", session + "A", "session"},
    };
    for (const auto& c : refused) EXPECT_FALSE(cache.Verify(c.token, c.type)) << c.what;

    // One second past the lifetime of 600. A cache that looked only at the remembered text would
    // still say yes.
    g_now += 601;  // the remembered token has expired since it was checked
    EXPECT_FALSE(cache.Verify(session, "session"));
}

TEST(VerifiedTokens, KeepsVerifyingOncePastItsCapacity) {
    const TokenSigner signer("verified-tokens-test-key-0123456789");
    VerifiedTokens cache(signer, 32, &FakeNow);
    g_now = TokenSigner::Now();
    std::vector<std::string> tokens;
    for (int i = 0; i < 200; ++i) tokens.push_back(signer.Issue("user-" + std::to_string(i), "session", 600));
    // With 200 tokens and a size of 32 the cache cannot hold them all, so in the second round
    // forgotten tokens must pass the full check again. Comparing the user id catches an entry that
    // answers for another token.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 200; ++i) {
            auto claims = cache.Verify(tokens[i], "session");
            ASSERT_TRUE(claims) << i;
            EXPECT_EQ(claims->userId, "user-" + std::to_string(i));
        }
}

}  // namespace
