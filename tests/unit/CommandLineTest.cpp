// Command line, configuration files and harness scripts: bad input is refused with one line
// instead of running against the wrong folder, hanging or aborting.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "StateTestSupport.h"
#include "platform/AppOptions.h"
#include "platform/Automation.h"
#include "platform/Config.h"

using namespace lx;
using lx::test::LogCapture;
using lx::test::TempDir;

namespace {
// Runs the parser on a made-up command line. The options are copied out even when parsing fails,
// so callers check the result first.
bool ParseArgs(std::vector<std::string> args, std::string& error, AppOptions* out = nullptr) {
    // The program name takes the first slot, as in a real argv. It is inserted before the pointers
    // are collected, because inserting can move the strings they point to.
    args.insert(args.begin(), "lexorra");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    AppOptions o;
    bool ok = o.Parse(int(argv.size()), argv.data(), error);
    if (out) *out = o;
    return ok;
}
}  // namespace

TEST(CommandLine, RefusesValuesThatWouldMisleadTheGame) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is parsed.
    std::ofstream(dir / "script.txt") << "quit\n";
    const std::string script = dir / "script.txt";
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* errorPart;
    } cases[] = {
        {{"--data-dir="}, false, "--data-dir"},
        {{"--data-dir", ""}, false, "--data-dir"},
        {{"--data-dir", dir.path}, true, ""},
        {{"--seed="}, false, "--seed"},
        {{"--seed", "-1"}, false, "non-negative"},
        {{"--seed", "+3"}, false, "--seed"},
        {{"--seed", "99999999999999999999999"}, false, "--seed"},
        {{"--seed", "7x"}, false, "--seed"},
        {{"--seed=0"}, true, ""},
        {{"--seed", "18446744073709551615"}, true, ""},
        {{"--script", dir.path}, false, "readable file"},
        {{"--script", dir / "missing.txt"}, false, "readable file"},
        {{"--script="}, false, "readable file"},
        {{"--script", script}, true, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        std::string shown;
        for (auto& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(ParseArgs(c.args, error), c.ok) << shown << " " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << shown << ": " << error;
        }
    }
    AppOptions o;
    std::string error;
    ASSERT_TRUE(ParseArgs({"--seed", "18446744073709551615"}, error, &o));
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value; reading it back shows
    // that no narrower or signed type cut it down.
    EXPECT_EQ(*o.seed, 18446744073709551615ULL);
}

// One day is 86400 s, and both ends of the range are allowed. NaN needs its own case because it
// compares false with every number, so a plain "too large" test would let it through.
TEST(CommandLine, ScriptWaitsStayWithinOneDay) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"wait 0", true}, {"wait 86400", true}, {"wait 2.5", true}, {"wait 86400.5", false},
                 {"wait 1e9", false}, {"wait 1e40", false}, {"wait -1", false}, {"wait nan", false}};
    for (const Case& c : cases) {
        Automation a;
        std::string error;
        EXPECT_EQ(a.LoadText(c.text, error), c.ok) << c.text << ": " << error;
    }
    TempDir dir;
    Automation a;
    std::string error;
    EXPECT_FALSE(a.Load(dir.path, error)) << "a folder is no script";
}

// A configuration path that is a folder or unreadable costs one log line; the built-in
// defaults still load.
TEST(CommandLine, AConfigurationPathThatIsAFolderFallsBackToTheDefaults) {
    TempDir dir;
    // The path exists but is a directory, so a check for existence alone would not catch it.
    std::filesystem::create_directory(dir / "config.json");
    LogCapture log;
    Log::SetQuiet(true);
    ASSERT_NO_THROW(Config::Load(dir / "config.json"));
    EXPECT_TRUE(log.AnyErrorContaining("is not a file"));
    EXPECT_EQ(Config::GetString("backend.scheme"), "http") << "the shipped defaults are used";
    // The temporary folder itself, with no file name added, must not throw either.
    ASSERT_NO_THROW(Config::Load(dir.path));
}
