#include <gtest/gtest.h>

#include <climits>

#include "state/SafeBool.h"
#include "state/SafeInt.h"
#include "state/SafeLong.h"

using namespace lx;
using nlohmann::json;

TEST(SafeInt, ReadsBackThroughJsonAndActsAsAnInteger) {
    for (int v : {0, 1, -1, 271, INT_MAX, INT_MIN}) {
        SafeInt s = v;
        EXPECT_EQ(int(s), v);
        EXPECT_EQ(json(s).get<SafeInt>().Value(), v);
    }
    SafeInt a = 40;
    int sum = a + 2;
    EXPECT_EQ(sum, 42);
    EXPECT_TRUE(a > 39);
    SafeLong big = INT64_MIN + 5;
    EXPECT_EQ(json(big).get<SafeLong>().Value(), INT64_MIN + 5);
    SafeBool yes = true;
    EXPECT_TRUE(json(yes).get<SafeBool>().Value());
}

TEST(SafeInt, ABrokenGuardReadsZero) {
    SafeInt s = 120;
    s.TamperForTest(1);
    EXPECT_TRUE(s.IsTampered());
    EXPECT_EQ(s.Value(), 0);

    // An edited save: each of the three fields changed on its own.
    for (const char* field : {"v", "m", "g"}) {
        json j = SafeInt(120);
        j[field] = j[field].get<uint64_t>() ^ 0x10;
        EXPECT_EQ(j.get<SafeInt>().Value(), 0) << field;
    }
    SafeBool b = true;
    b.TamperForTest(2);
    EXPECT_FALSE(b.Value());
    EXPECT_THROW(json({{"v", 1}}).get<SafeInt>(), json::exception) << "JSON that does not fit";
}

TEST(SafeInt, EqualValuesDoNotShareTheirStoredForm) {
    // A fresh mask per assignment: searching memory or saves for a known value finds nothing.
    EXPECT_NE(json(SafeInt(5)).dump(), json(SafeInt(5)).dump());
}
