// lexorra-server: the game backend (sign-in, accounts, leaderboards). See docs/server-api.md.
#include "Server.h"
#include "ServerLog.h"
#include "ServerOptions.h"
#include "cli/Commands.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

using namespace lx::server;

int main(int argc, char** argv) {
    if (auto status = RunCommand(argc, argv)) return *status;
    ServerOptions options;
    if (auto err = ServerOptions::Parse(argc, argv, options)) {
        if (*err == "help") {
            std::fputs(ServerOptions::Usage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "lexorra-server: %s\n%s", err->c_str(), ServerOptions::Usage());
        return 2;
    }
    ServerLog::SetLevel(*ServerLog::Parse(options.logLevel));
    if (auto err = options.ResolveSecrets()) {
        LogError("cannot start", {{"error", *err}});
        return 1;
    }

    // Every realtime socket holds a descriptor: take all the system allows (the soft limit is
    // often 1024).
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // Past the descriptors, accepting fails for everyone: the cap stays below them (with room
    // for the database's files and connections).
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        const size_t room = files.rlim_cur > 512 ? static_cast<size_t>(files.rlim_cur) - 256 : 256;
        if (options.limits.maxConnections > room) {
            LogWarn("connection cap lowered to the open-file limit", {{"max_connections", room}});
            options.limits.maxConnections = room;
        }
    }

    // Signals are taken by one thread only, which then stops the listener gracefully.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Server> server;
    try {
        server = std::make_unique<Server>(options);
    } catch (const std::exception& e) {
        LogError("cannot open the database", {{"error", e.what()}});
        return 1;
    }
    const int port = server->Bind();
    if (port <= 0) {
        LogError("cannot listen", {{"host", options.host}, {"port", options.port}});
        return 1;
    }
    auto writePort = [](const std::string& file, int value) {
        if (file.empty()) return;
        const std::string tmp = file + ".tmp";
        std::ofstream(tmp) << value << "\n";
        std::rename(tmp.c_str(), file.c_str());
    };
    // The socket's port first: a test that sees the HTTP port may use both.
    writePort(options.wsPortFile, server->RealtimePort());
    if (server->MetricsPort() > 0) writePort(options.metricsPortFile, server->MetricsPort());
    writePort(options.portFile, port);
    std::thread waiter([&] {
        int sig = 0;
        // SIGHUP re-reads the operator's remote configuration; the others stop.
        while (sigwait(&signals, &sig) == 0 && sig == SIGHUP) server->ReloadRemoteConfig();
        LogInfo("shutting down", {{"signal", sig == SIGTERM ? "SIGTERM" : "SIGINT"}});
        server->Stop();
    });
    LogInfo("listening", {{"host", options.host}, {"port", port}, {"socket_port", server->RealtimePort()},
                          {"database", options.database.rfind("postgres", 0) == 0 ? "postgresql" : "sqlite"}});
    const bool ok = server->Serve();
    // Wake the signal thread if the listener ended on its own.
    if (waiter.joinable()) {
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    LogInfo("stopped");
    return ok ? 0 : 1;
}
