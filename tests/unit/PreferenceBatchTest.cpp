#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "platform/FilePreferenceStore.h"

using namespace lx;
using lx::test::GlobalDataTest;
using lx::test::TempDir;
using G = GlobalData;

// A purchase inside a batch reaches the disk in one write, and nothing of it before the end.
TEST(PreferenceBatch, NestedBatchesWriteOnceAtTheOutermostEnd) {
    TempDir dir;
    const std::string path = dir / "preferences.json";
    FilePreferenceStore store(path);
    store.SetInt("bulbs", 60);
    ASSERT_TRUE(store.Save());
    {
        PreferenceBatch outer(store);
        store.SetInt("bulbs", 10);
        EXPECT_TRUE(store.Save()) << "held back, not failed";
        {
            PreferenceBatch inner(store);
            store.SetString("hint_used_12", "1");
            store.Save();
        }
        EXPECT_EQ(store.SaveCount(), 1) << "the inner end is not the outermost";
        EXPECT_EQ(FilePreferenceStore(path).GetInt("bulbs"), 60) << "nothing reached the disk yet";
        EXPECT_TRUE(store.InBatch());
    }
    EXPECT_FALSE(store.InBatch());
    EXPECT_EQ(store.SaveCount(), 2);
    FilePreferenceStore reread(path);
    EXPECT_EQ(reread.GetInt("bulbs"), 10);
    EXPECT_EQ(reread.GetString("hint_used_12"), "1");
}

TEST(PreferenceBatch, WritesWithoutAnExplicitSaveStillCommitAndAnEmptyBatchWritesNothing) {
    MemoryPreferenceStore store;
    { PreferenceBatch b(store); }
    EXPECT_EQ(store.SaveCount(), 0);
    {
        PreferenceBatch b(store);
        store.SetString("skip_used_3", "1");  // a plain write: callers never flush these
    }
    EXPECT_EQ(store.SaveCount(), 1);
    EXPECT_TRUE(store.CommitBatch()) << "an unmatched commit is harmless";
    EXPECT_FALSE(store.InBatch());
}

// Protected writes flush on their own; inside a GlobalData batch they wait for the end.
TEST_F(GlobalDataTest, BatchHoldsProtectedFlushesUntilTheEnd) {
    G::BulbCounter();  // the first read stores the new balance
    const int before = mem->SaveCount();
    {
        G::Batch batch;
        G::SetBulbCounter("40");
        G::SetPlayerCurrentLexorraLevel("5");
        G::SetPlayerLexorraLevel("5");
        EXPECT_EQ(mem->SaveCount(), before);
    }
    EXPECT_EQ(mem->SaveCount(), before + 1);
    G::SetBulbCounter("41");
    EXPECT_EQ(mem->SaveCount(), before + 2) << "a single protected write still flushes at once";
}
