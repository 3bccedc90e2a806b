// `lexorra-server admin` beside a running server: bans, hides, removals and renames take effect on
// the live server within moments, each is in the audit, and the name blocklist guards name changes.
#include "PgTestCluster.h"
#include "ServerProcess.h"
#include "SocketClient.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace lx::server;
using namespace lx::server::test;
using nlohmann::json;

namespace {

const std::string kKey = "moderatekey";

// Polls until `ok` holds (the servers read the moderation log once a second).
bool Eventually(const std::function<bool()>& ok) {
    for (int i = 0; i < 100; ++i) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A folder of its own for each test, removed after everything that uses it has stopped.
struct TempFolder {
    explicit TempFolder(const std::string& name)
        : path((std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))).string()) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    const std::string path;
};

class Moderation : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::vector<std::string> args = {"--server-key", kKey, "--rate-limit", "0", "--auth-rate-limit", "0"};
        if (GetParam() == "postgres") {
            LEXORRA_FRESH_PG_DATABASE(database);
            args.insert(args.end(), {"--database", database});
        }
        server = std::make_unique<ServerProcess>(dir, args);
        ASSERT_GT(server->port, 0) << server->Log();
        api = std::make_unique<ApiClient>(server->port, kKey);
    }
    ToolResult Admin(std::vector<std::string> args) {
        std::vector<std::string> all = {"admin", "--as", "mod-anna"};
        if (database.empty()) all.insert(all.end(), {"--data-dir", dir});
        else all.insert(all.end(), {"--database", database});
        all.insert(all.end(), args.begin(), args.end());
        return RunTool(all, dir + "/admin.log");
    }
    std::string Id(const std::string& token) { return api->Get("/v1/account", token).body["user"].value("id", ""); }
    // The board's names and scores, best first.
    std::vector<std::pair<std::string, std::int64_t>> Board(const std::string& token) {
        std::vector<std::pair<std::string, std::int64_t>> out;
        Reply r = api->Get("/v1/leaderboard/global?limit=100", token);
        for (const auto& rec : r.body["records"]) out.emplace_back(rec["username"], rec["score"]);
        return out;
    }
    TempFolder folder{"lexorra-moderation-" + GetParam()};
    const std::string& dir = folder.path;
    std::string database;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ApiClient> api;
};

TEST_P(Moderation, ActionsTakeEffectOnTheRunningServerAndAreAudited) {
    const std::string ann = api->SignIn("device-ann-1", "ann"), bob = api->SignIn("device-bob-1", "bob"),
                      cyd = api->SignIn("device-cyd-1", "cyd");
    const std::string annId = Id(ann), bobId = Id(bob), cydId = Id(cyd);
    ASSERT_EQ(api->WriteScore(ann, 40).status, 200);
    ASSERT_EQ(api->WriteScore(bob, 30).status, 200);
    ASSERT_EQ(api->WriteScore(cyd, 20).status, 200);
    using Rows = std::vector<std::pair<std::string, std::int64_t>>;

    // A ban: sign-ins, the sessions already issued, score writes and the realtime socket are
    // refused; the record leaves the board.
    SocketClient open;
    ASSERT_EQ(open.Open(server->port, "/v1/ws", ann), 101);
    ToolResult r = Admin({"ban", annId, "--reason", "impossible totals"});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(Eventually([&] { return api->Get("/v1/account", ann).status == 403; })) << server->Log();
    EXPECT_EQ(open.ReadUntilClosed(5), websocket::error::closed);
    EXPECT_EQ(std::string(open.ws.reason().reason.c_str()), "account banned");
    EXPECT_EQ(SocketClient().Open(server->port, "/v1/ws", ann), 403);
    Reply refused = api->WriteScore(ann, 42);
    EXPECT_EQ(refused.body["error"]["code"], "banned");
    EXPECT_EQ(api->Auth({{"id", "device-ann-1"}}).status, 403);
    EXPECT_EQ(Board(bob), (Rows{{"bob", 30}, {"cyd", 20}}));
    EXPECT_TRUE(api->Get("/v1/leaderboard/global/around?owner_id=" + annId, bob).body["records"].empty());
    r = Admin({"list", "--banned"});
    EXPECT_NE(r.output.find(annId), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("impossible totals"), std::string::npos) << r.output;

    // Unbanned, the player signs in again and the kept record is back, as it was.
    ASSERT_EQ(Admin({"unban", annId}).status, 0);
    ASSERT_TRUE(Eventually([&] { return api->Auth({{"id", "device-ann-1"}}).status == 200; }));
    EXPECT_EQ(Board(bob), (Rows{{"ann", 40}, {"bob", 30}, {"cyd", 20}}));

    // A rename shows on the next board; a taken name is refused.
    ASSERT_EQ(Admin({"rename", bobId, "robert"}).status, 0);
    ASSERT_TRUE(Eventually([&] { return Board(cyd)[1].first == "robert"; }));
    r = Admin({"rename", bobId, "ANN"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("another player"), std::string::npos) << r.output;

    // Hidden, a player still plays: their writes are kept off the board until they are unhidden.
    ASSERT_EQ(Admin({"hide", cydId}).status, 0);
    ASSERT_TRUE(Eventually([&] { return Board(ann).size() == 2; }));
    ASSERT_EQ(api->WriteScore(cyd, 35).status, 200);
    // A write in the moment before the server read the hide is moved off again.
    EXPECT_TRUE(Eventually([&] { return Board(ann) == Rows{{"ann", 40}, {"robert", 30}}; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_EQ(api->WriteScore(cyd, 36).status, 200);
    EXPECT_EQ(Board(ann), (Rows{{"ann", 40}, {"robert", 30}}));
    ASSERT_EQ(Admin({"unhide", cydId}).status, 0);
    ASSERT_TRUE(Eventually([&] { return Board(ann).size() == 3; }));
    EXPECT_EQ(Board(ann), (Rows{{"ann", 40}, {"cyd", 36}, {"robert", 30}}));
    Reply own = api->Get("/v1/leaderboard/global/around?limit=1", cyd);
    EXPECT_EQ(own.body["records"][0]["rank"], 2) << own.raw;

    // A removed record is gone; the player's next write starts a new one.
    ASSERT_EQ(Admin({"remove", annId}).status, 0);
    ASSERT_TRUE(Eventually([&] { return Board(bob).size() == 2; }));
    ASSERT_EQ(api->WriteScore(ann, 12).status, 200);
    EXPECT_EQ(Board(bob), (Rows{{"cyd", 36}, {"robert", 30}, {"ann", 12}}));

    // Every action, by whom, newest first; mistakes are refused and not logged.
    EXPECT_EQ(Admin({"ban", "no-such-player"}).status, 1);
    EXPECT_EQ(Admin({"unhide", cydId}).status, 1);
    r = Admin({"log"});
    ASSERT_EQ(r.status, 0);
    size_t at = 0;
    for (const char* action : {"remove", "unhide", "hide", "rename", "unban", "ban"}) {
        at = r.output.find(std::string("mod-anna\t") + action + "\t", at);
        EXPECT_NE(at, std::string::npos) << action << " missing or out of order:\n" << r.output;
        if (at == std::string::npos) break;
    }
    EXPECT_NE(r.output.find("bob -> robert"), std::string::npos);
    EXPECT_NE(Admin({"search", "ROB"}).output.find(bobId), std::string::npos);
}

TEST_P(Moderation, BlocklistRefusesNamesAndIsReadAgainWhenItChanges) {
    const std::string token = api->SignIn("device-names-1");
    EXPECT_EQ(api->Put("/v1/account", {{"username", "xBadWordx"}}, token).status, 200);  // nothing listed yet
    std::ofstream(dir + "/name-blocklist.txt") << "# operator's list\nbadword\n  Rude  \n";
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // read again at most once a second
    const struct {
        const char* name;
        int status;
    } cases[] = {{"xBADWORDx", 400}, {"rude_dude", 400}, {"polite", 200}, {"bad_word", 200}};
    for (const auto& c : cases) {
        Reply r = api->Put("/v1/account", {{"username", c.name}}, token);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.raw;
        if (c.status == 400) {
            EXPECT_EQ(r.body["error"]["code"], "invalid_username") << c.name;
        }
    }
    // Creating an account with a listed name creates nothing.
    EXPECT_EQ(api->Auth({{"id", "device-names-2"}, {"username", "RudeOne"}}).status, 400);
    EXPECT_EQ(api->Auth({{"id", "device-names-2"}, {"create", false}}).status, 404);
    // A name given before the word was listed stays: the list guards changes only.
    Reply me = api->Get("/v1/account", token);
    EXPECT_EQ(me.body["user"]["username"], "bad_word");
}

INSTANTIATE_TEST_SUITE_P(Storage, Moderation, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
