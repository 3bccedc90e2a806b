/*
 * Runs the server binary as a child process and gives tests an HTTP client for it. The
 * ServerProcess constructor blocks until the child has written its ports to files, so port and
 * wsPort can be used as soon as it returns; a failed start shows as port 0, not as an exception.
 * Stop(), or the destructor, ends the child and keeps its exit status. ApiClient is then built on
 * port, and its calls go through Send, which turns the answer into a Reply.
 */
#pragma once
// Starts the real lexorra-server binary on a loopback port for a test and stops it afterwards.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace lx::server::test {

class ServerProcess {
public:
    ServerProcess(std::string dataDir, std::vector<std::string> args, std::vector<std::string> env = {})
        : _dataDir(std::move(dataDir)) {
        std::filesystem::create_directories(_dataDir);
        // The counter gives each process its own port files and log, so a restart over the same
        // directory does not mix with the previous run.
        const std::string portFile = _dataDir + "/port-" + std::to_string(++_serial);
        // A port file left by an earlier run would end the wait below with an old port.
        std::filesystem::remove(portFile);
        const std::string wsPortFile = portFile + "-ws";
        // Port 0 lets the system choose a free port, which the test learns from the port file.
        std::vector<std::string> argv = {LEXORRA_SERVER_BIN, "--listen", "127.0.0.1:0", "--data-dir", _dataDir,
                                         "--port-file", portFile, "--ws-port-file", wsPortFile};
        argv.insert(argv.end(), args.begin(), args.end());
        _log = _dataDir + "/server-" + std::to_string(_serial) + ".log";
        _pid = fork();
        if (_pid == 0) {
            // putenv keeps the pointer it is given, hence the copy. This runs in the child, so the
            // test's own environment is unchanged.
            for (const auto& e : env) putenv(const_cast<char*>(strdup(e.c_str())));
            FILE* f = std::fopen(_log.c_str(), "w");
            // Sends the child's standard error to the file that Log() reads.
            if (f) dup2(fileno(f), 2);
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            execv(cargv[0], cargv.data());
            // Reached just when execv fails. _exit skips the exit handlers and buffered output
            // copied from the test process.
            _exit(127);
        }
        for (int i = 0; i < 3000 && port == 0; ++i) {  // up to 30 s on a loaded machine
            // Opened anew each round: a missing or still empty file fails to parse and counts as
            // not ready.
            std::ifstream in(portFile);
            if (!(in >> port)) port = 0;
            if (port == 0) {
                int status = 0;
                // Zero means the child is still running; its own id means it died before giving a
                // port, so waiting on is pointless. It has been reaped here, and clearing _pid
                // keeps Stop() from signalling an id the system may reuse.
                if (waitpid(_pid, &status, WNOHANG) == _pid) {
                    _pid = -1;
                    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        std::ifstream ws(wsPortFile);  // written before the HTTP port
        if (!(ws >> wsPort)) wsPort = 0;
    }
    ~ServerProcess() { Stop(); }
    // SIGTERM and wait: returns the exit status (0 on a graceful stop).
    int Stop() {
        // A second call skips this and returns the stored status, so a test may stop the server
        // itself before the destructor does.
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            _pid = -1;
        }
        return exitStatus;
    }
    std::string Log() const {
        std::ifstream in(_log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    pid_t Pid() const { return _pid; }
    int port = 0;
    int wsPort = 0;  // the realtime socket's listener
    int exitStatus = -1;

private:
    std::string _dataDir, _log;
    pid_t _pid = -1;
    static inline int _serial = 0;
};

struct Reply {
    // Stays 0 when no HTTP response came, for instance after a refused connection or a timeout.
    int status = 0;
    nlohmann::json body;
    std::string raw;
};

// A thin client speaking the API as the game does.
class ApiClient {
public:
    ApiClient(int port, std::string serverKey) : _http("127.0.0.1", port), _key(std::move(serverKey)) {
        _http.set_tcp_nodelay(true);
        _http.set_read_timeout(5, 0);
    }
    Reply Send(const std::string& method, const std::string& path, const std::string& body, const std::string& auth) {
        httplib::Headers h;
        if (!auth.empty()) h.emplace("Authorization", auth);
        // Methods other than GET and PUT are sent as POST.
        httplib::Result r = method == "GET"   ? _http.Get(path.c_str(), h)
                            : method == "PUT" ? _http.Put(path.c_str(), h, body, "application/json")
                                              : _http.Post(path.c_str(), h, body, "application/json");
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.raw = r->body;
        // With exceptions off, a body that is not JSON gives a discarded value instead of
        // throwing; raw still holds the text.
        out.body = nlohmann::json::parse(r->body, nullptr, false);
        return out;
    }
    std::string Basic(const std::string& key) const {
        // HTTP Basic credentials with the key as user name and an empty password.
        std::string creds = key + ":";
        // Base64 turns three bytes into four characters, rounded up, and EVP_EncodeBlock adds a
        // zero byte. For 11 bytes that is 4 * (13 / 3) + 1 = 17, and the resize below cuts it to
        // the 16 characters written.
        std::string out(4 * ((creds.size() + 2) / 3) + 1, '\0');
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(creds.data()), static_cast<int>(creds.size()));
        out.resize(static_cast<size_t>(n));
        return "Basic " + out;
    }
    Reply Auth(const nlohmann::json& body, const std::string& key = "") {
        return Send("POST", "/v1/auth/custom", body.dump(), Basic(key.empty() ? _key : key));
    }
    // Signs in (creating the account) and returns the session token.
    std::string SignIn(const std::string& id, const std::string& username = "") {
        nlohmann::json body = {{"id", id}, {"create", true}};
        if (!username.empty()) body["username"] = username;
        Reply r = Auth(body);
        // Failure gives an empty string, so callers that need the token check for it.
        return r.status == 200 ? r.body["token"].get<std::string>() : "";
    }
    Reply Get(const std::string& path, const std::string& token) { return Send("GET", path, "", "Bearer " + token); }
    Reply Post(const std::string& path, const nlohmann::json& body, const std::string& token) {
        return Send("POST", path, body.dump(), "Bearer " + token);
    }
    Reply Put(const std::string& path, const nlohmann::json& body, const std::string& token) {
        return Send("PUT", path, body.dump(), "Bearer " + token);
    }
    Reply WriteScore(const std::string& token, long long score) {
        return Post("/v1/leaderboard/global", {{"score", score}}, token);
    }
    httplib::Client& Http() { return _http; }

private:
    httplib::Client _http;
    std::string _key;
};

}  // namespace lx::server::test
