// Record replies (a score write's, top lists, own ranks) are written without building a JSON
// object: their text must be exactly the JSON library's, whatever the strings hold.
#include "api/ApiSupport.h"
#include "api/RecordJson.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace lx::server;

namespace {

const std::int64_t big = (std::int64_t{1} << 53) - 1;
const std::vector<LeaderboardRecord> cases = {
    {"global", "0b6f1c2e-8d4a-4c57-9e1f-3a2b4c5d6e7f", "Player_1", 1270, 3, 0, 1798876800},
    {"global", "owner", "", 0, 0, 0, 0},
    {"global", "owner", "name", big, big, std::numeric_limits<std::int64_t>::min(), -1},
    {"b", "quote\"and\\backslash", "tab\tnewline\n\x01\x1f\x7f", 1, 2, 3, 4},
    {"global", "caf\xc3\xa9 \xe2\x9c\x93", "broken \xff\xfe utf-8 \xc3", 5, 6, 7, 8},
    // Tied scores share a rank; names in other scripts, an emoji, a lone escape at the end.
    {"global", "tie-a", "\xe5\x90\x8d\xe5\x89\x8d \xf0\x9f\x98\x80", 900, 1, 2, 1798876800},
    {"global", "tie-b", "\xd0\x98\xd0\xb3\xd1\x80\xd0\xbe\xd0\xba</script>", 900, 1, 2, 1798876801},
    {"global", "tie-c", "ends with \\", 900, 1, 2, 1798876802},
};

nlohmann::json ListJson(const std::vector<LeaderboardRecord>& list) {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& r : list) records.push_back(RecordJson(r));
    return {{"records", records}};
}

}  // namespace

TEST(RecordJsonText, IsByteForByteTheJsonLibrarysText) {
    for (const auto& r : cases) EXPECT_EQ(RecordJsonText(r), JsonText(RecordJson(r))) << r.ownerId;
}

TEST(RecordsJsonText, ListsAreByteForByteTheJsonLibrarysText) {
    const std::vector<std::vector<LeaderboardRecord>> lists = {
        {},
        {cases[0]},
        {cases[5], cases[6], cases[7]},
        cases,
    };
    for (const auto& list : lists) EXPECT_EQ(RecordsJsonText(list), JsonText(ListJson(list))) << list.size();
}
