// The front's limits over raw loopback connections: sizes, deadlines and connection caps.
#include "RawConnection.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

using namespace lx::server::test;

namespace {

const std::string kKey = "frontkey1";
using Clock = std::chrono::steady_clock;

std::string BasicKey() {
    ApiClient c(0, kKey);
    return c.Basic(kKey);
}

int Status(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(reply.substr(9, 3)) : 0;
}

class FrontLimits : public ::testing::Test {
protected:
    void TearDown() override {
        server.reset();
        std::filesystem::remove_all(dir);
    }
    void Start(std::vector<std::string> extra) {
        dir = (std::filesystem::temp_directory_path() /
               ("lexorra-front-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::remove_all(dir);
        std::vector<std::string> args = {"--server-key", kKey, "--rate-limit", "0", "--auth-rate-limit", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<ServerProcess>(dir, args);
        ASSERT_GT(server->port, 0) << server->Log();
    }
    // One request on a connection of its own; returns the reply (the connection is closed after).
    std::string Exchange(const std::string& request, double seconds = 5) {
        RawConnection c(server->port);
        c.Send(request);
        return c.ReadAll(seconds);
    }
    std::string dir;
    std::unique_ptr<ServerProcess> server;
};

TEST_F(FrontLimits, HeadsAndBodiesPastTheirLimitsAreRefusedAsSoonAsTheyPassThem) {
    Start({});
    std::string fields;
    for (int i = 0; i < 99; ++i) fields += "X-F" + std::to_string(i) + ": v\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::vector<Case> heads = {
        {"101 fields", "GET /healthz HTTP/1.1\r\nHost: a\r\n" + fields + "Connection: close\r\n\r\n", 431},
        {"100 fields", "GET /healthz HTTP/1.1\r\nHost: a\r\n" + fields.substr(fields.find('\n') + 1) + "Connection: close\r\n\r\n", 200},
        {"a 17 KiB field", "GET /healthz HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(17 * 1024, 'x') + "\r\n\r\n", 431},
        {"a 17 KiB target", "GET /healthz?" + std::string(17 * 1024, 'x') + " HTTP/1.1\r\nHost: a\r\n\r\n", 431},
        {"not HTTP", "HELLO\r\n\r\n", 400},
    };
    for (const auto& c : heads) {
        const std::string reply = Exchange(c.request);
        EXPECT_EQ(Status(reply), c.status) << c.what << ": " << reply.substr(0, 200);
        if (c.status != 200) {
            EXPECT_NE(reply.find("\"error\""), std::string::npos) << c.what;
        }
    }

    // A declared length past the limit is refused before any of the body is sent, a chunked body
    // as soon as its chunks pass it; both without waiting for the rest.
    const std::string auth = "POST /v1/auth/custom HTTP/1.1\r\nHost: a\r\nAuthorization: " + BasicKey() +
                             "\r\nContent-Type: application/json\r\n";
    EXPECT_EQ(Status(Exchange(auth + "Content-Length: 1048576\r\n\r\n", 3)), 413);
    std::string chunks;
    for (int i = 0; i < 5; ++i) chunks += "1000\r\n" + std::string(4096, ' ') + "\r\n";  // 20 KiB, never ended
    EXPECT_EQ(Status(Exchange(auth + "Transfer-Encoding: chunked\r\n\r\n" + chunks, 3)), 413);
    // Chunked bodies within the limit are read whole.
    const std::string body = R"({"id":"chunked-device"})";
    const std::string reply =
        Exchange(auth + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\n" + body.substr(0, 5) + "\r\n" +
                 (std::stringstream() << std::hex << body.size() - 5).str() + "\r\n" + body.substr(5) + "\r\n0\r\n\r\n");
    EXPECT_EQ(Status(reply), 200) << reply;

    // Event batches have a limit of their own.
    const std::string events = "POST /v1/events HTTP/1.1\r\nHost: a\r\nAuthorization: " + BasicKey() +
                               "\r\nConnection: close\r\nContent-Length: ";
    const std::string big = R"({"install":"i1","events":[],"pad":")" + std::string(40 * 1024, 'x') + "\"}";
    EXPECT_EQ(Status(Exchange(events + std::to_string(big.size()) + "\r\n\r\n" + big)), 200);
    EXPECT_EQ(Status(Exchange(events + std::to_string(65 * 1024) + "\r\n\r\n")), 413);

    // A client that asks first is told to go on (curl does so for larger bodies).
    RawConnection asking(server->port);
    asking.Send(auth + "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(Status(asking.ReadReply(3)), 100);
    asking.Send(body);
    EXPECT_EQ(Status(asking.ReadReply(3)), 200);
}

TEST_F(FrontLimits, DeadlinesHoldHoweverSlowlyTheBytesCome) {
    Start({"--head-timeout", "1", "--body-timeout", "1", "--keep-alive-timeout", "1"});
    // A byte every 100 ms: the connection ends at the deadline all the same.
    auto trickle = [&](const std::string& prefix, const std::string& drip) {
        RawConnection c(server->port);
        c.Send(prefix);
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(6)) {
            if (!c.Send(drip)) break;
            if (c.ClosedWithin(0.1)) break;
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    EXPECT_LT(trickle("GET /healthz HTTP/1.1\r\n", "X"), 3.5) << "a trickled head";
    // (a refusal then reads what still comes for a second before it closes)
    EXPECT_LT(trickle("POST /v1/events HTTP/1.1\r\nHost: a\r\nContent-Length: 5000\r\n\r\n", "{"), 3.5)
        << "a trickled body";
    // An idle keep-alive connection is closed after its timeout, and not before its request.
    RawConnection idle(server->port);
    idle.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_EQ(Status(idle.ReadReply(3)), 200);
    const auto start = Clock::now();
    EXPECT_TRUE(idle.ClosedWithin(3));
    EXPECT_GT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(FrontLimits, PastTheCapsNewConnectionsAreClosedAndTheOpenOnesServed) {
    Start({"--max-connections-per-address", "3", "--max-connections", "5"});
    auto healthy = [&](RawConnection& c) {
        c.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n");
        return Status(c.ReadReply(3)) == 200;
    };
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) open.push_back(std::make_unique<RawConnection>(server->port));
    ASSERT_TRUE(healthy(*open[0]));  // the server has taken all three by now
    RawConnection fourth(server->port);
    EXPECT_TRUE(fourth.ClosedWithin(2)) << "a fourth from one address";
    open.push_back(std::make_unique<RawConnection>(server->port, "127.0.0.2"));
    open.push_back(std::make_unique<RawConnection>(server->port, "127.0.0.3"));
    ASSERT_TRUE(healthy(*open[4]));
    RawConnection sixth(server->port, "127.0.0.4");
    EXPECT_TRUE(sixth.ClosedWithin(2)) << "a sixth in all";
    for (auto& c : open) EXPECT_TRUE(healthy(*c)) << "the open ones keep being served";

    // A place given back is taken again (once the server has seen the close).
    open[0].reset();
    bool admitted = false;
    for (int i = 0; i < 100 && !admitted; ++i) {
        RawConnection again(server->port);
        admitted = healthy(again);
        if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(admitted);
    EXPECT_NE(server->Log().find("connections refused at a cap"), std::string::npos);
}

}  // namespace
