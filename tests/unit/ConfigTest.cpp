/*
 * Loads overrides into Config and reads them back by dotted key, checking which source wins. A
 * value comes from the loaded JSON, then the built-in defaults, then the caller's fallback. Config
 * is static state, so each test loads its own document first.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "StateTestSupport.h"
#include "platform/Config.h"
#include "platform/Paths.h"

using namespace lx;
using lx::test::TempDir;

TEST(Config, BuiltInDefaultsAreOverriddenKeyByKey) {
    TempDir dir;
    std::ofstream(dir / "over.json") << R"({"developer": {"developerMode": true}, "backend": {"port": 9000}})";
    Config::Load(dir / "over.json");
    EXPECT_TRUE(Config::GetBool("developer.developerMode"));
    // The fallback is the opposite of the expected value, so false can only come from the
    // defaults.
    EXPECT_FALSE(Config::GetBool("developer.deleteAllKey", true)) << "siblings keep their defaults";
    EXPECT_EQ(Config::GetInt("backend.port"), 9000);
    EXPECT_EQ(Config::GetString("backend.scheme"), "http");

    Paths::SetDataDir(dir.path);
    Config::Load(std::nullopt);  // no config.json in the data folder: defaults only
    EXPECT_FALSE(Config::GetBool("developer.developerMode", true));
}

TEST(Config, BadOrMistypedValuesFallBackToTheDefault) {
    TempDir dir;
    std::ofstream(dir / "bad.json") << "{ not json";
    Config::Load(dir / "bad.json");
    EXPECT_FALSE(Config::GetBool("developer.developerMode", true)) << "a broken override is ignored";

    Config::LoadFromJson({{"a", {{"n", "text"}, {"big", 1LL << 40}, {"flag", 1}}}});
    EXPECT_EQ(Config::GetInt("a.n", 7), 7);
    // 2^40 does not fit a 32-bit int and its low 32 bits are zero, so a plain cut would read 0,
    // not 7.
    EXPECT_EQ(Config::GetInt("a.big", 7), 7);
    EXPECT_TRUE(Config::GetBool("a.flag"));
    EXPECT_EQ(Config::GetString("a.n.deeper", "d"), "d");
    EXPECT_EQ(Config::GetString("missing", "d"), "d");
}
