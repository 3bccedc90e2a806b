// A score write's reply is written without building a JSON object: its text must be exactly the
// JSON library's, whatever the strings hold.
#include "api/ApiSupport.h"
#include "api/RecordJson.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lx::server;

TEST(RecordJsonText, IsByteForByteTheJsonLibrarysText) {
    const std::int64_t big = (std::int64_t{1} << 53) - 1;
    const LeaderboardRecord cases[] = {
        {"global", "0b6f1c2e-8d4a-4c57-9e1f-3a2b4c5d6e7f", "Player_1", 1270, 3, 0, 1798876800},
        {"global", "owner", "", 0, 0, 0, 0},
        {"global", "owner", "name", big, big, std::numeric_limits<std::int64_t>::min(), -1},
        {"b", "quote\"and\\backslash", "tab\tnewline\n\x01\x1f\x7f", 1, 2, 3, 4},
        {"global", "caf\xc3\xa9 \xe2\x9c\x93", "broken \xff\xfe utf-8 \xc3", 5, 6, 7, 8},
    };
    for (const auto& r : cases) EXPECT_EQ(RecordJsonText(r), JsonText(RecordJson(r))) << r.ownerId;
}
