/*
 * Checks that the queue of analytics events on disk loses and repeats nothing across restarts.
 * Events are appended with rising sequence numbers, read in batches, and removed once acknowledged
 * up to a number. A second file with the suffix .state holds the install id and the last
 * acknowledged number. Restarts are played by opening a new queue on the same path.
 */
#include <fstream>

#include "StateTestSupport.h"
#include "services/AnalyticsQueue.h"

namespace lx::test {

namespace {
nlohmann::json Event(const std::string& name) { return {{"name", name}, {"params", nlohmann::json::object()}}; }
std::vector<std::string> Names(const AnalyticsQueue& q) {
    std::vector<std::string> out;
    for (auto& e : q.Batch(1000)) out.push_back(e["name"].get<std::string>());
    return out;
}
}  // namespace

TEST(AnalyticsQueueTest, EventsSurviveARestartAndAcknowledgedOnesLeave) {
    TempDir dir;
    std::string install;
    {
        AnalyticsQueue q(dir / "events.jsonl");
        install = q.InstallId();
        EXPECT_EQ(install.size(), 32u);
        for (auto* n : {"a", "b", "c"}) ASSERT_TRUE(q.Append(Event(n)));
        auto batch = q.Batch(2);
        ASSERT_EQ(batch.size(), 2u);
        EXPECT_EQ(batch[1]["seq"], 2);
        // Removes everything up to and including number 2, so a and b go and c, number 3, stays.
        q.Acknowledge(2);
        EXPECT_EQ(Names(q), std::vector<std::string>{"c"});
    }
    AnalyticsQueue again(dir / "events.jsonl");
    EXPECT_EQ(again.InstallId(), install);
    EXPECT_EQ(Names(again), std::vector<std::string>{"c"});
    again.Append(Event("d"));
    EXPECT_EQ(again.Batch(10).back()["seq"], 4);  // numbers never repeat, even after the file emptied
    again.Acknowledge(4);
    AnalyticsQueue third(dir / "events.jsonl");
    EXPECT_EQ(third.Size(), 0u);
    third.Append(Event("e"));
    EXPECT_EQ(third.Batch(1)[0]["seq"], 5);
}

TEST(AnalyticsQueueTest, ATornLastLineAndAStaleAcknowledgementAreDropped) {
    TempDir dir;
    {
        AnalyticsQueue q(dir / "events.jsonl");
        for (auto* n : {"a", "b", "c"}) q.Append(Event(n));
    }
    std::ofstream(dir / "events.jsonl", std::ios::app) << "{\"name\":\"d\",\"se";  // killed mid-write
    // Killed after the acknowledgement was stored, before the lines were rewritten.
    std::string install;
    { AnalyticsQueue probe(dir / "events.jsonl"); install = probe.InstallId(); }
    std::ofstream(dir / "events.jsonl.state") << nlohmann::json{{"install", install}, {"acked", 1}}.dump();
    LogCapture log;
    AnalyticsQueue q(dir / "events.jsonl");
    EXPECT_EQ(Names(q), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(log.AnyErrorContaining("unreadable line"));
    q.Append(Event("e"));
    // The torn line used up no number: c had 3, so the next event gets 4.
    EXPECT_EQ(q.Batch(10).back()["seq"], 4);
}

TEST(AnalyticsQueueTest, AFullQueueDropsItsOldestTenth) {
    TempDir dir;
    Log::SetQuiet(true);
    AnalyticsQueue q(dir / "events.jsonl", 20);
    for (int i = 0; i < 21; ++i) q.Append(Event("e" + std::to_string(i)));
    // A tenth of 20 is 2, so e0 and e1 go and 19 of the 21 events remain.
    EXPECT_EQ(q.Size(), 19u);
    EXPECT_EQ(q.Batch(1)[0]["name"], "e2");
    // A fresh queue on the same path shows that the drop reached the file and not just memory.
    AnalyticsQueue reread(dir / "events.jsonl", 20);
    EXPECT_EQ(reread.Size(), 19u);
    EXPECT_EQ(reread.Batch(1)[0]["name"], "e2");
}

}  // namespace lx::test
