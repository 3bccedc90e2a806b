// A line that comes with every failing request is written once per interval, with its count.
#include "ServerLog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace lx::server;

TEST(ThrottledLog, WritesOncePerIntervalWithHowManyItStandsFor) {
    ThrottledLog log(LogLevel::Error, "storage failure", std::chrono::milliseconds(200));
    auto lines = [](const std::string& text) {
        // A line that is not valid JSON makes parse throw, which fails the test.
        std::vector<nlohmann::json> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
        return out;
    };
    testing::internal::CaptureStderr();
    // The first call is written and the other 999 are held back, provided the loop ends within the
    // 200 ms interval. The 300 ms sleep outlasts that interval, so the next call is written and
    // counts 999 + 1 = 1000.
    for (int i = 0; i < 1000; ++i) log.Write({{"path", "/v1/account"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    log.Write({{"path", "/healthz"}});
    const auto written = lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0]["msg"], "storage failure");
    EXPECT_EQ(written[0]["count"], 1) << "the first is written at once";
    EXPECT_EQ(written[1]["count"], 1000) << "the next carries those left out since";
    EXPECT_EQ(written[1]["path"], "/healthz");
}
