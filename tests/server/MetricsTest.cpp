// GET /metrics on the operator's own listener: Prometheus's text format (checked by promtool where
// it is installed) with the figures of what the server just did, and nothing of it on the public port.
#include "GameScoreLimit.h"
#include "ServerProcess.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace lx::server;
using namespace lx::server::test;

namespace {

const std::string kKey = "metricskey";

// The value of one series (its full name with labels), or -1 when it is absent.
double Series(const std::string& text, const std::string& series) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
    return -1;
}

TEST(Metrics, FiguresOfWhatTheServerDidOnTheOperatorsListenerOnly) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("lexorra-metrics-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    ServerProcess server(dir, {"--server-key", kKey, "--auth-rate-limit", "0", "--rate-limit", "1",
                               "--metrics-listen", "127.0.0.1:0", "--metrics-port-file", dir + "/metrics-port"});
    ASSERT_GT(server.port, 0) << server.Log();
    int metricsPort = 0;
    std::ifstream(dir + "/metrics-port") >> metricsPort;
    ASSERT_GT(metricsPort, 0);

    ApiClient api(server.port, kKey);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(api.Http().Get("/healthz")->status, 200);
    const std::string token = api.SignIn("device-metrics-1");
    ASSERT_EQ(api.WriteScore(token, 10).status, 200);
    EXPECT_EQ(api.WriteScore(token, kGameMaxTotalStars + 1).status, 400);
    int limited = 0;  // a rate of 1 a second, bursts of 2: the next ones are refused
    for (int i = 0; i < 4; ++i) limited += api.WriteScore(token, 11).status == 429;
    EXPECT_GT(limited, 0);
    EXPECT_EQ(api.Http().Get("/metrics")->status, 404) << "the figures are not on the public port";

    httplib::Client operatorSide("127.0.0.1", metricsPort);
    auto reply = operatorSide.Get("/metrics");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    const std::string& text = reply->body;
    EXPECT_EQ(Series(text, R"(lexorra_http_requests_total{route="/healthz",status="200"})"), 3) << text;
    EXPECT_EQ(Series(text, R"(lexorra_http_requests_total{route="unmatched",status="404"})"), 1);
    EXPECT_EQ(Series(text, R"(lexorra_http_request_duration_seconds_count{route="/healthz"})"), 3);
    EXPECT_EQ(Series(text, R"(lexorra_score_refusals_total{reason="above_maximum"})"), 1);
    EXPECT_EQ(Series(text, R"(lexorra_rate_limited_total{limiter="player"})"), limited);
    // The account and the one accepted write went through the SQLite writer.
    EXPECT_GE(Series(text, "lexorra_sqlite_writer_batch_size_count"), 2);
    // This scrape's own connection at least; the client's may still be closing.
    EXPECT_GE(Series(text, "lexorra_http_connections"), 1);
    EXPECT_EQ(Series(text, "lexorra_sockets"), 0);
    EXPECT_GT(Series(text, "process_resident_memory_bytes"), 1e6);
    EXPECT_GT(Series(text, "process_cpu_seconds_total"), 0);

    const std::string file = dir + "/metrics.txt";
    std::ofstream(file) << text;
    if (system("command -v promtool >/dev/null 2>&1") != 0) GTEST_SKIP() << "promtool not found: the format is not checked";
    const int rc = system(("promtool check metrics < " + file + " > " + dir + "/promtool.txt 2>&1").c_str());
    std::ifstream out(dir + "/promtool.txt");
    EXPECT_EQ(rc, 0) << std::string(std::istreambuf_iterator<char>(out), {});
    server.Stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
