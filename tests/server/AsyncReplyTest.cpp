// Handlers that answer later: the reply comes from another thread, after the handler returned,
// and the connection goes on (or ends) as with any other reply.
#include "RawConnection.h"
#include "front/HttpFront.h"
#include "front/Routes.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace lx::server;
using namespace lx::server::test;

namespace {

// Stands in for a writer: takes responders and answers them on a thread of its own, after a
// moment, as a commit would.
class LaterThread {
public:
    LaterThread()
        : _thread([this] {
              std::unique_lock lock(_mutex);
              for (;;) {
                  _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
                  if (_queue.empty()) return;
                  auto job = std::move(_queue.front());
                  _queue.pop_front();
                  lock.unlock();
                  std::this_thread::sleep_for(std::chrono::milliseconds(job.delayMs));
                  job.run();
                  lock.lock();
              }
          }) {}
    ~LaterThread() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    void Later(int delayMs, std::function<void()> run) {
        {
            std::lock_guard lock(_mutex);
            _queue.push_back({delayMs, std::move(run)});
        }
        _wake.notify_all();
    }

private:
    struct Job {
        int delayMs;
        std::function<void()> run;
    };
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _queue;
    bool _stop = false;
    std::thread _thread;
};

std::string Post(const std::string& path, bool keepAlive = true) {
    return "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Length: 2\r\n" +
           (keepAlive ? "" : "Connection: close\r\n") + "\r\nhi";
}

class AsyncReply : public ::testing::Test {
protected:
    void SetUp() override {
        const auto text = [](std::string body) {
            return [body](const Request& req, Response& res) { res.Set(200, body + " " + req.body, "text/plain"); };
        };
        routes.PostAsync("/later", [this, text](const Request&, Responder reply) {
            later.Later(50, [reply, text] { reply(text("later")); });
        });
        routes.PostAsync("/now", [text](const Request&, Responder reply) { reply(text("now")); });
        routes.PostAsync("/twice", [this, text](const Request&, Responder reply) {
            later.Later(10, [reply, text] {
                reply(text("first"));
                reply(text("second"));
            });
        });
        routes.PostAsync("/throws", [](const Request&, Responder) { throw std::runtime_error("refused"); });
        routes.PostAsync("/dropped", [this](const Request&, Responder reply) { later.Later(10, [reply] {}); });
        routes.PostAsync("/fill-throws", [this](const Request&, Responder reply) {
            later.Later(10, [reply] { reply([](const Request&, Response&) { throw std::runtime_error("no"); }); });
        });
        port = front.Listen("127.0.0.1", 0, routes);
        ASSERT_GT(port, 0);
        front.Start();
    }
    void TearDown() override { front.Stop(1); }

    LaterThread later;  // outlives the front: its answers may come while the front stops
    Routes routes;
    HttpFront front{FrontLimits{}, 2, 1};
    int port = 0;
};

TEST_F(AsyncReply, RepliesComeFromAnyThreadAndTheConnectionGoesOn) {
    struct Case {
        const char* path;
        const char* status;
        const char* body;  // empty: none expected
    };
    const Case cases[] = {
        {"/later", "HTTP/1.1 200", "later hi"},
        {"/now", "HTTP/1.1 200", "now hi"},
        {"/twice", "HTTP/1.1 200", "first hi"},  // only the first call counts
        {"/throws", "HTTP/1.1 500", "internal"},
        {"/fill-throws", "HTTP/1.1 500", "internal"},
    };
    RawConnection c(port);  // one keep-alive connection through all of them
    for (const Case& k : cases) {
        ASSERT_TRUE(c.Send(Post(k.path))) << k.path;
        const std::string reply = c.ReadReply(5);
        EXPECT_EQ(reply.rfind(k.status, 0), 0u) << k.path << ": " << reply;
        EXPECT_NE(reply.find(k.body), std::string::npos) << k.path << ": " << reply;
        EXPECT_EQ(reply.find("second"), std::string::npos) << k.path;
    }
}

TEST_F(AsyncReply, AResponderDroppedUnansweredClosesItsConnection) {
    RawConnection c(port);
    ASSERT_TRUE(c.Send(Post("/dropped")));
    EXPECT_EQ(c.ReadAll(5), "");
    // The front still serves the others.
    RawConnection d(port);
    ASSERT_TRUE(d.Send(Post("/now")));
    EXPECT_EQ(d.ReadReply(5).rfind("HTTP/1.1 200", 0), 0u);
}

TEST_F(AsyncReply, StoppingWaitsForTheRepliesStillToCome) {
    RawConnection c(port);
    ASSERT_TRUE(c.Send(Post("/later", false)));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the handler has returned
    std::thread stop([&] { front.Stop(0); });  // no grace: only the awaited reply keeps it
    const std::string reply = c.ReadAll(5);
    stop.join();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("later hi"), std::string::npos) << reply;
}

}  // namespace
