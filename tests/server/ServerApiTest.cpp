// The server over real HTTP on loopback, once on SQLite and once on PostgreSQL.
#include "PgTestCluster.h"
#include "ServerProcess.h"
#include "auth/TokenSigner.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <random>
#include <sys/stat.h>

using namespace lx::server;
using namespace lx::server::test;
using nlohmann::json;

namespace {

// The server is started with this key and the fixture's ApiClient is built with it, so a sign-in
// sent without a key of its own carries the right one. It is separate from kSigningKey: this one
// admits a client to sign in or refresh, the other signs the tokens handed out.
const std::string kKey = "testkeyabc";

// Percent-encodes everything but letters, digits, '-' and '_', so "' OR" becomes "%27%20OR". The
// loop variable is unsigned because isalnum must not be given a negative value, and because a
// signed byte above 0x7F would print as more than two hex digits.
std::string UrlEncode(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_') out += static_cast<char>(c);
        else {
            // The four bytes of buf hold exactly '%', two hex digits and the terminating NUL.
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}
// Goes to the server through its environment and to TokenSigner in the tests. Both must use the
// same value, or the tokens the tests issue themselves would be refused for their signature and
// not for the property under test.
const std::string kSigningKey = "0123456789abcdef0123456789abcdef-test";

// Runs each test against its own server process, directory and, for the "postgres" parameter,
// fresh database, so device ids such as "device-0001" can be reused from test to test. With
// "sqlite", database stays empty and Start leaves out the --database option.
class ServerApi : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The name of a parameterised test contains a slash, as in "InputLimits/sqlite", which
        // would make a nested directory. Replacing every slash flattens the whole path into one
        // component, for example "_tmp_lexorra-server-test-42-InputLimits_sqlite", and that
        // component is then put back under the temporary directory.
        dir = std::filesystem::temp_directory_path() / ("lexorra-server-test-" + std::to_string(getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::replace(dir.begin(), dir.end(), '/', '_');
        dir = std::filesystem::temp_directory_path() / std::filesystem::path(dir).filename();
        // Clears what an earlier run with the same process id may have left, since old accounts
        // would change the "created" flags, ranks and record counts the tests expect.
        std::filesystem::remove_all(dir);
        if (GetParam() == "postgres") {
            LEXORRA_FRESH_PG_DATABASE(database);
        }
        server = Start();
        // A fatal failure here keeps googletest from running the test body, so no test goes on
        // with a null api.
        ASSERT_GT(server->port, 0) << server->Log();
        api = std::make_unique<ApiClient>(server->port, kKey);
    }
    // The client goes first, then the server that is working in the directory, and only then the
    // directory itself.
    void TearDown() override {
        api.reset();
        server.reset();
        std::filesystem::remove_all(dir);
    }
    // Builds the command line with the extra options last. Both rate limits are switched off
    // because the tests send bursts of sign-ins and writes that would otherwise be answered with
    // 429.
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> extra = {}) {
        // No cap on totals: these tests write the API's whole score range (the caps: ScoreBoundsTest).
        std::vector<std::string> args = {"--server-key", kKey, "--rate-limit", "0", "--auth-rate-limit", "0",
                                         "--max-score", "0"};
        if (!database.empty()) args.insert(args.end(), {"--database", database});
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<ServerProcess>(dir, args, std::vector<std::string>{"LEXORRA_SIGNING_KEY=" + kSigningKey});
    }
    // Needs a token the server accepts: if the reply holds no user id, the lookup yields JSON null
    // and its conversion to a string throws.
    std::string UserId(const std::string& token) { return api->Get("/v1/account", token).body["user"]["id"]; }

    std::string dir, database;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ApiClient> api;
};

// Follows one account through sign-in, repeated sign-in, refresh, rename and lookup. The user id
// must stay the same across all of these, so it is the id that is compared and not the tokens.
TEST_P(ServerApi, SignInRefreshAndAccount) {
    Reply first = api->Auth({{"id", "device-0001"}, {"create", true}, {"username", "Alice"}});
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_TRUE(first.body["created"].get<bool>());
    const std::string token = first.body["token"], refresh = first.body["refresh_token"];

    Reply account = api->Get("/v1/account", token);
    ASSERT_EQ(account.status, 200);
    EXPECT_EQ(account.body["user"]["username"], "Alice");
    EXPECT_EQ(account.body["custom_id"], "device-0001");

    // The same device signs in to the same account; the name it sends then is not applied.
    Reply again = api->Auth({{"id", "device-0001"}, {"create", true}, {"username", "Other"}});
    ASSERT_EQ(again.status, 200);
    EXPECT_FALSE(again.body["created"].get<bool>());
    EXPECT_EQ(UserId(again.body["token"]), account.body["user"]["id"]);

    // A refresh is authorised by the server key in the Basic header, with the refresh token in the
    // body; no session token is needed, so a client whose session has run out can still do it.
    Reply refreshed = api->Send("POST", "/v1/auth/refresh", json{{"refresh_token", refresh}}.dump(), api->Basic(kKey));
    ASSERT_EQ(refreshed.status, 200) << refreshed.raw;
    EXPECT_EQ(UserId(refreshed.body["token"]), account.body["user"]["id"]);

    // With create set to false an unknown device is reported as 404 and not turned into a new
    // account.
    EXPECT_EQ(api->Auth({{"id", "unknown-device"}, {"create", false}}).status, 404);

    Reply put = api->Put("/v1/account", {{"username", "Alice_2"}, {"avatar_url", "avatar_3"}}, token);
    EXPECT_EQ(put.status, 200) << put.raw;
    account = api->Get("/v1/account", token);
    EXPECT_EQ(account.body["user"]["username"], "Alice_2");
    EXPECT_EQ(account.body["user"]["avatar_url"], "avatar_3");

    // An unknown id among the requested ones is left out of the answer and does not fail the
    // request, hence one user for two ids.
    Reply users = api->Get("/v1/users?ids=" + account.body["user"]["id"].get<std::string>() + ",no-such-id", token);
    ASSERT_EQ(users.status, 200);
    ASSERT_EQ(users.body["users"].size(), 1u);
    EXPECT_EQ(users.body["users"][0]["avatar_url"], "avatar_3");
}

// Tries wrong credentials one property at a time: first the server key, then the session token,
// then the refresh token. The other parts of each request are kept valid, so a 401 can be put down
// to the part being tested.
TEST_P(ServerApi, ServerKeyAndTokensAreChecked) {
    EXPECT_EQ(api->Auth({{"id", "device-0001"}}, "wrongkey99").status, 401);
    EXPECT_EQ(api->Send("POST", "/v1/auth/custom", R"({"id":"device-0001"})", "").status, 401);
    EXPECT_EQ(api->Send("POST", "/v1/auth/custom", R"({"id":"device-0001"})", "Basic !!!!").status, 401);

    const std::string token = api->SignIn("device-0001", "Alice");
    const std::string other = api->SignIn("device-0002", "Bob");
    ASSERT_FALSE(token.empty());
    const std::string uid = UserId(token), otherUid = UserId(other);
    Reply pair = api->Auth({{"id", "device-0001"}});
    const std::string refresh = pair.body["refresh_token"];

    // Signers differing only in their key: ours matches the server, so its tokens fail only
    // through their type or expiry, while those of forger fail through the signature.
    const TokenSigner ours(kSigningKey), forger("a-different-signing-key-of-32-chars!");
    std::string altered = token;  // payload swapped for Bob's, signature kept
    {
        // A token is header.payload.signature. For "hh.ppp.ss" a is 2 and b is 6, so the payload
        // is the 3 characters from position 3. The rebuilt token keeps the header with its dot and
        // everything from the last dot on, leaving a signature that belongs to the old payload.
        size_t a = token.find('.'), b = token.rfind('.');
        std::string payload = *TokenSigner::FromBase64Url(token.substr(a + 1, b - a - 1));
        payload.replace(payload.find(uid), uid.size(), otherUid);
        altered = token.substr(0, a + 1) + TokenSigner::Base64Url(payload) + token.substr(b);
    }
    // An unsigned token: the header claims algorithm "none" and nothing follows the last dot. The
    // user, the type and a far-off expiry are all in order, so the missing signature is the only
    // ground for refusing it.
    std::string noneAlg = TokenSigner::Base64Url(R"({"alg":"none","typ":"JWT"})") + "." +
                          TokenSigner::Base64Url(json{{"uid", uid}, {"typ", "session"}, {"exp", 4102444800}}.dump()) + ".";
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"forged", forger.Issue(uid, "session", 3600)},
        {"altered", altered},
        {"expired", ours.Issue(uid, "session", -5)},
        {"refresh token as session", refresh},
        {"unsigned", noneAlg},
        {"garbage", "not.a.token"},
        {"empty", ""},
    };
    // Each bad token is tried on a read and on a write, so that neither route can skip the check.
    for (const auto& [what, bad] : refused) {
        EXPECT_EQ(api->Get("/v1/account", bad).status, 401) << what;
        EXPECT_EQ(api->WriteScore(bad, 5).status, 401) << what;
    }
    // The control for the list above: the same signer, user and type with a lifetime still running
    // is accepted, so the refusals come from what was changed in each token.
    EXPECT_EQ(api->Get("/v1/account", ours.Issue(uid, "session", 60)).status, 200) << "a good token still works";

    // Sends the correct server key each time, so a 401 from this helper is about the refresh
    // token; the check after its uses turns that round, with a good token and a wrong key.
    auto refreshWith = [&](const std::string& t) {
        return api->Send("POST", "/v1/auth/refresh", json{{"refresh_token", t}}.dump(), api->Basic(kKey)).status;
    };
    EXPECT_EQ(refreshWith(token), 401) << "session token as refresh";
    EXPECT_EQ(refreshWith(ours.Issue(uid, "refresh", -5)), 401) << "expired refresh";
    EXPECT_EQ(refreshWith(forger.Issue(uid, "refresh", 3600)), 401) << "forged refresh";
    EXPECT_EQ(api->Send("POST", "/v1/auth/refresh", json{{"refresh_token", refresh}}.dump(), api->Basic("wrongkey99")).status,
              401);
    // Looks for the signature part alone, which finds the session token in the log whether it was
    // written whole or only by its tail.
    EXPECT_EQ(server->Log().find(token.substr(token.rfind('.'))), std::string::npos) << "a token reached the log";
}

// Names are compared without regard to case, both at sign-in and on a rename, so "aLiCe" and
// "ALICE" collide with "Alice". A collision is 409, while a malformed name is 400.
TEST_P(ServerApi, UsernamesAreUniqueAndValid) {
    const std::string alice = api->SignIn("device-0001", "Alice");
    ASSERT_FALSE(alice.empty());
    Reply taken = api->Auth({{"id", "device-0002"}, {"create", true}, {"username", "aLiCe"}});
    EXPECT_EQ(taken.status, 409);
    EXPECT_NE(taken.body["error"]["message"].get<std::string>().find("Username is already in use."), std::string::npos);
    // The refused sign-in created nothing: the id is still free for another name.
    const std::string bob = api->SignIn("device-0002", "Bob");
    ASSERT_FALSE(bob.empty());
    Reply rename = api->Put("/v1/account", {{"username", "ALICE"}}, bob);
    EXPECT_EQ(rename.status, 409);
    EXPECT_NE(rename.raw.find("Username is already in use."), std::string::npos);
    // The uniqueness check must not count the account's own row, or saving a profile with its name
    // unchanged would be refused.
    EXPECT_EQ(api->Put("/v1/account", {{"username", "Bob"}}, bob).status, 200) << "keeping one's own name";

    // One name for each kind of fault: a space, 21 characters, punctuation, a letter outside ASCII
    // (two UTF-8 bytes) and a tab.
    for (const std::string bad : {"", "a b", "twentyonecharacters_x", "name!", "na\xc3\xafve", "x\ty"}) {
        if (bad.empty()) continue;  // an empty name at sign-in means "none"
        EXPECT_EQ(api->Auth({{"id", "device-0003"}, {"username", bad}}).status, 400) << bad;
        EXPECT_EQ(api->Put("/v1/account", {{"username", bad}}, bob).status, 400) << bad;
    }
    // The empty name skipped in the loop is tested here: a rename to nothing is refused, though a
    // sign-in may go without a name.
    EXPECT_EQ(api->Put("/v1/account", {{"username", ""}}, bob).status, 400);
    // The avatar must match as a whole and in lower case. The numbers 0 and 7 lie just outside the
    // range, and avatar_6 below shows that the upper end itself is accepted.
    for (const std::string bad : {"avatar_0", "avatar_7", "avatar_", "../avatar_1", "AVATAR_1"})
        EXPECT_EQ(api->Put("/v1/account", {{"avatar_url", bad}}, bob).status, 400) << bad;
    EXPECT_EQ(api->Put("/v1/account", {{"avatar_url", "avatar_6"}}, bob).status, 200);
}

// Ties are ordered by when a player reached the present score, not by when the account or its
// first record was made. P0 has a record before anyone else but comes to 30 last, so it must be
// listed last.
TEST_P(ServerApi, ScoresKeepTheBestAndRanksBreakTiesByFirstReach) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 4; ++i) tokens.push_back(api->SignIn("device-000" + std::to_string(i), "P" + std::to_string(i)));
    EXPECT_EQ(api->WriteScore(tokens[0], 10).body["score"], 10);
    EXPECT_EQ(api->WriteScore(tokens[0], 5).body["score"], 10) << "a lower score never replaces a higher one";
    // P1 reaches 30 first, then P2 and P3; P0 climbs to 30 last.
    api->WriteScore(tokens[1], 30);
    api->WriteScore(tokens[2], 30);
    api->WriteScore(tokens[3], 30);
    EXPECT_EQ(api->WriteScore(tokens[0], 30).body["score"], 30);
    api->WriteScore(tokens[1], 30);  // writing the same score again keeps P1's place

    Reply top = api->Get("/v1/leaderboard/global?limit=20", tokens[0]);
    ASSERT_EQ(top.status, 200);
    ASSERT_EQ(top.body["records"].size(), 4u);
    std::vector<std::string> order;
    for (size_t i = 0; i < 4; ++i) {
        // Players tied on 30 still get the distinct ranks 1 to 4.
        EXPECT_EQ(top.body["records"][i]["rank"], i + 1);
        EXPECT_EQ(top.body["records"][i]["score"], 30);
        order.push_back(top.body["records"][i]["username"]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"P1", "P2", "P3", "P0"}));
    EXPECT_EQ(api->Get("/v1/leaderboard/global?limit=2", tokens[0]).body["records"].size(), 2u);

    api->WriteScore(tokens[3], 31);  // a new best moves P3 ahead
    top = api->Get("/v1/leaderboard/global", tokens[0]);
    EXPECT_EQ(top.body["records"][0]["username"], "P3");
    Reply own = api->Get("/v1/leaderboard/global/around?limit=1", tokens[0]);
    ASSERT_EQ(own.body["records"].size(), 1u);
    // With P3 on 31 the order is P3, P1, P2, P0, so P0 stays fourth although the top has changed.
    EXPECT_EQ(own.body["records"][0]["rank"], 4);
    EXPECT_EQ(api->Get("/v1/leaderboard/other", tokens[0]).status, 404);
}

// The window holds (limit - 1) / 2 players above the owner and is shifted to stay inside the
// board. For P3 a limit of 3 gives ranks 3 to 5, and a limit of 4 still has one above but two
// below, ranks 3 to 6. At the top and bottom it slides, so P0 gets 1 to 3 and P6 gets 5 to 7.
TEST_P(ServerApi, AroundOwnerAtTopMiddleAndBottom) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 7; ++i) {  // P0 best (70) … P6 last (10)
        tokens.push_back(api->SignIn("device-000" + std::to_string(i), "P" + std::to_string(i)));
        api->WriteScore(tokens.back(), 70 - 10 * i);
    }
    const std::string newcomer = api->SignIn("device-0099", "New");
    auto around = [&](const std::string& t, int limit) {
        std::vector<std::pair<int, std::string>> out;
        Reply r = api->Get("/v1/leaderboard/global/around?limit=" + std::to_string(limit), t);
        for (const auto& rec : r.body["records"]) out.emplace_back(rec["rank"].get<int>(), rec["username"].get<std::string>());
        return out;
    };
    using V = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(around(tokens[0], 3), (V{{1, "P0"}, {2, "P1"}, {3, "P2"}}));
    EXPECT_EQ(around(tokens[3], 3), (V{{3, "P2"}, {4, "P3"}, {5, "P4"}}));
    EXPECT_EQ(around(tokens[3], 4), (V{{3, "P2"}, {4, "P3"}, {5, "P4"}, {6, "P5"}}));
    EXPECT_EQ(around(tokens[6], 3), (V{{5, "P4"}, {6, "P5"}, {7, "P6"}}));
    EXPECT_EQ(around(tokens[5], 1), (V{{6, "P5"}}));
    // A limit beyond the size of the board returns the whole board, here 7 records.
    EXPECT_EQ(around(tokens[2], 20).size(), 7u);
    EXPECT_TRUE(around(newcomer, 1).empty()) << "no record before the first write";
}

// Tests values on both sides of each limit. Bad values must give 400 with a JSON error, and a body
// over the size limit 413.
TEST_P(ServerApi, InputLimits) {
    const std::string token = api->SignIn("device-0001", "Alice");
    struct Case {
        const char* what;
        std::string body;
        int status;
    };
    const std::vector<Case> auth = {
        {"id too short", R"({"id":"abcde"})", 400},
        {"shortest id", R"({"id":"abcdef"})", 200},
        {"longest id", json{{"id", std::string(128, 'x')}}.dump(), 200},
        {"id too long", json{{"id", std::string(129, 'x')}}.dump(), 400},
        {"control character", R"({"id":"device\u0007x"})", 400},
        {"C1 control", "{\"id\":\"device\xc2\x85x\"}", 400},
        {"non-UTF-8", "{\"id\":\"device\xff\xfex\"}", 400},
        {"overlong UTF-8", "{\"id\":\"device\xc0\xafx\"}", 400},
        {"id not text", R"({"id":12345678})", 400},
        {"create not boolean", R"({"id":"device-0005","create":"yes"})", 400},
        {"username not text", R"({"id":"device-0007","username":["Al"]})", 400},
        {"create null", R"({"id":"device-0008","create":null})", 400},
        {"not JSON", "id=device", 400},
        {"JSON array", "[1,2]", 400},
        {"empty", "", 400},
        {"oversized", json{{"id", "device-0006"}, {"pad", std::string(20000, 'x')}}.dump(), 413},
    };
    for (const auto& c : auth) {
        Reply r = api->Send("POST", "/v1/auth/custom", c.body, api->Basic(kKey));
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
        if (r.status >= 400) {
            EXPECT_TRUE(r.body.contains("error")) << c.what << " gives a JSON error";
        }
    }
    // The largest score is 2^53 - 1, up to which a double holds every integer exactly; 2^53 is
    // refused. The value 1e400 is beyond the range of a double, so it must be handled as bad input
    // when the number is parsed.
    const std::vector<Case> scores = {
        {"negative", R"({"score":-1})", 400},
        {"fraction", R"({"score":1.5})", 400},
        {"text", R"({"score":"12"})", 400},
        {"missing", R"({})", 400},
        {"too big", R"({"score":9007199254740992})", 400},
        {"huge", R"({"score":1e400})", 400},
        {"subscore text", R"({"score":1,"subscore":"2"})", 400},
        {"subscore negative", R"({"score":1,"subscore":-2})", 400},
        {"score object", R"({"score":{"v":1}})", 400},
        {"largest", R"({"score":9007199254740991})", 200},
    };
    for (const auto& c : scores) {
        Reply r = api->Send("POST", "/v1/leaderboard/global", c.body, "Bearer " + token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw;
    }
    // 0 and 101 lie just outside the range, and the twenty-digit number does not fit in 64 bits,
    // so it must be refused and not wrapped or cut to a usable limit.
    for (const std::string limit : {"0", "101", "abc", "-1", "", "99999999999999999999"})
        EXPECT_EQ(api->Get("/v1/leaderboard/global?limit=" + limit, token).status, 400) << "limit " << limit;
    std::string ids;
    // Builds "0,1,...,100", which is 101 ids. None of them needs to exist, since it is their
    // number that is refused.
    for (int i = 0; i < 101; ++i) ids += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(api->Get("/v1/users?ids=" + ids, token).status, 400);
}

// Sends SQL fragments through each kind of input: a stored id, a list of ids, an owner id and the
// board name in the path. Each must be treated as plain text, so the lookups find nothing and do
// not fail.
TEST_P(ServerApi, SqlInjectionAttemptsAreInert) {
    const std::string nasty = "x'); DROP TABLE users; --";
    Reply r = api->Auth({{"id", nasty}, {"create", true}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const std::string token = r.body["token"];
    EXPECT_EQ(api->Get("/v1/account", token).body["custom_id"], nasty) << "stored as the text it is";
    EXPECT_EQ(api->WriteScore(token, 3).status, 200);
    EXPECT_EQ(api->Get("/v1/users?ids=" + UrlEncode("' OR '1'='1"), token).body["users"].size(), 0u);
    Reply around = api->Get("/v1/leaderboard/global/around?owner_id=" + UrlEncode("' OR 1=1 --"), token);
    EXPECT_EQ(around.status, 200);
    EXPECT_TRUE(around.body["records"].empty());
    // Decoded, the path asks for a board called "global' OR 1=1", which is unknown as a whole and
    // so gives 404.
    EXPECT_EQ(api->Get("/v1/leaderboard/global%27%20OR%201=1", token).status, 404);
    // Everything is still there.
    const std::string second = api->SignIn("device-0002", "Bob");
    // Only the first account has written a score, so one record shows that the table is intact and
    // that Bob's sign-in added none.
    EXPECT_EQ(api->Get("/v1/leaderboard/global", second).body["records"].size(), 1u);
}

TEST_P(ServerApi, HealthAndGracefulStop) {
    auto res = api->Http().Get("/healthz");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Stop comes before the search of the log, because the shutdown message is written only in the
    // course of stopping.
    EXPECT_EQ(server->Stop(), 0) << server->Log();
    EXPECT_NE(server->Log().find("shutting down"), std::string::npos);
}

// The parameter also serves as the suffix of the test name, which is where the slash that SetUp
// replaces comes from.
INSTANTIATE_TEST_SUITE_P(Storage, ServerApi, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// Starts three servers in turn on one directory. The first is given no key and must generate its
// secrets, the second must read them back, and the third gets a key from the environment.
TEST(ServerSecrets, GeneratedPrivateOnFirstStartAndKeptAfter) {
    const std::string dir = std::filesystem::temp_directory_path() / ("lexorra-secrets-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string key;
    {
        ServerProcess first(dir, {"--rate-limit", "0"});
        ASSERT_GT(first.port, 0) << first.Log();
        struct stat st{};
        ASSERT_EQ(stat((dir + "/secrets.json").c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for anyone else.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::ifstream in(dir + "/secrets.json");
        json secrets = json::parse(in);
        key = secrets["server_key"];
        EXPECT_GE(secrets["signing_key"].get<std::string>().size(), 32u);
        EXPECT_EQ(first.Log().find(key), std::string::npos) << "the key reached the log";
        // Shows that the key in the file is the one the server uses, and creates the account that
        // the second server is then asked for.
        EXPECT_EQ(ApiClient(first.port, key).Auth({{"id", "device-0001"}}).status, 200);
    }
    ServerProcess second(dir, {});
    ASSERT_GT(second.port, 0);
    ApiClient client(second.port, key);
    // With create set to false this succeeds only if the account made under the first server is
    // still there.
    EXPECT_EQ(client.Auth({{"id", "device-0001"}, {"create", false}}).status, 200) << "same key and data after a restart";
    // An operator's own key (environment) takes the place of the generated one.
    second.Stop();
    ServerProcess third(dir, {}, {"LEXORRA_SERVER_KEY=operatorkey1"});
    EXPECT_EQ(ApiClient(third.port, "operatorkey1").Auth({{"id", "device-0001"}}).status, 200);
    // The operator's key replaces the generated one and is not added beside it, so the old key is
    // refused from then on.
    EXPECT_EQ(ApiClient(third.port, key).Auth({{"id", "device-0001"}}).status, 401);
    third.Stop();
    std::filesystem::remove_all(dir);
}

TEST(ServerLimits, SignInsAreRateLimitedPerClient) {
    const std::string dir = std::filesystem::temp_directory_path() / ("lexorra-rate-" + std::to_string(getpid()));
    // One sign-in per ten seconds: the second one at once is refused however slow the machine.
    ServerProcess server(dir, {"--server-key", kKey, "--auth-rate-limit", "0.1"});
    ASSERT_GT(server.port, 0);
    ApiClient client(server.port, kKey);
    std::vector<int> statuses;
    // The same device signs in each time, so only the number of sign-ins can explain the change
    // from 200 to 429.
    for (int i = 0; i < 4; ++i) statuses.push_back(client.Auth({{"id", "device-0001"}}).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 429, 429, 429}));
    // Only sign-ins are limited by address: the rest still answers that client.
    EXPECT_EQ(client.Get("/healthz", "").status, 200);
    server.Stop();
    std::filesystem::remove_all(dir);
}

// The servers have separate directories and share only the database and the signing key. An order
// or rank worked out from one server's own writes would show up as a difference between their
// replies.
TEST(ServerPostgres, TwoServersOverOneDatabaseGiveTheSameRanks) {
    const std::string base = PgBaseUrl();
    if (base.empty()) GTEST_SKIP() << "no PostgreSQL test cluster";
    const std::string url = FreshPgSchema(base);
    const std::string dir = std::filesystem::temp_directory_path() / ("lexorra-two-" + std::to_string(getpid()));
    std::vector<std::string> env = {"LEXORRA_SIGNING_KEY=" + kSigningKey};
    ServerProcess a(dir + "/a", {"--server-key", kKey, "--database", url, "--rate-limit", "0", "--auth-rate-limit", "0"}, env);
    ServerProcess b(dir + "/b", {"--server-key", kKey, "--database", url, "--rate-limit", "0", "--auth-rate-limit", "0"}, env);
    ASSERT_GT(a.port, 0) << a.Log();
    ASSERT_GT(b.port, 0) << b.Log();
    ApiClient ca(a.port, kKey), cb(b.port, kKey);
    std::vector<std::string> tokens;
    for (int i = 0; i < 10; ++i) {  // writes alternate between the two servers
        ApiClient& c = i % 2 ? cb : ca;
        tokens.push_back(c.SignIn("device-00" + std::to_string(10 + i), "P" + std::to_string(i)));
        // The scores run 0, 2, 4, 1, 3 and then repeat, so players i and i + 5 tie. One of them
        // has an even number and the other an odd one, so each tie is between records written
        // through different servers, such as P2 and P7 on 4.
        ASSERT_EQ(c.WriteScore(tokens.back(), (i * 7) % 5).status, 200);
    }
    // A token from one server is good on the other: they share the signing key, not state.
    Reply topA = ca.Get("/v1/leaderboard/global", tokens[1]), topB = cb.Get("/v1/leaderboard/global", tokens[0]);
    ASSERT_EQ(topA.status, 200);
    // Comparing the whole replies covers order, ranks and times at once, ties included.
    EXPECT_EQ(topA.body, topB.body);
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(ca.Get("/v1/leaderboard/global/around?limit=3", tokens[i]).body,
                  cb.Get("/v1/leaderboard/global/around?limit=3", tokens[i]).body);
    a.Stop();
    b.Stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
