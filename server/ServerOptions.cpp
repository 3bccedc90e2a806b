#include "ServerOptions.h"

#include "ServerLog.h"

#include <nlohmann/json.hpp>
#include <openssl/rand.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::server {

namespace fs = std::filesystem;

const char* ServerOptions::Usage() {
    return "usage: lexorra-server [--listen HOST:PORT] [--data-dir DIR] [--database URL] [--server-key KEY]\n"
           "                      [--config FILE] [--session-lifetime SECONDS] [--refresh-lifetime SECONDS]\n"
           "                      [--threads N] [--db-connections N] [--rate-limit PER_SECOND]\n"
           "                      [--auth-rate-limit PER_SECOND] [--port-file FILE] [--log-level debug|info|warn|error]\n"
           "                      [--remote-config FILE] [--promo-dir DIR] [--geoip FILE] [--geoip-city FILE]\n"
           "                      [--trust-proxy ADDRESS] [--ws-listen HOST:PORT] [--ws-port-file FILE]\n"
           "                      [--ws-idle-timeout SECONDS] [--ws-max-connections N] [--ws-upgrade-timeout SECONDS]\n"
           "                      [--io-threads N] [--max-connections N] [--max-connections-per-address N]\n"
           "                      [--max-header-bytes N] [--max-header-fields N] [--max-body-bytes N]\n"
           "                      [--max-events-body-bytes N] [--head-timeout SECONDS] [--body-timeout SECONDS]\n"
           "                      [--keep-alive-timeout SECONDS] [--name-blocklist FILE] [--max-score N]\n"
           "                      [--score-rise-per-minute N] [--score-rise-burst N]\n"
           "                      [--metrics-listen HOST:PORT] [--metrics-port-file FILE]\n"
           "                      [--web-root DIR] [--web-csp POLICY]\n"
           "  --web-root  serves the browser build's folder beside the API on the same origin\n"
           "  --ws-listen a listener of its own for the realtime socket (default: the socket is on --listen)\n"
           "  --database  a SQLite file path or postgresql://user@host:port/db (default: DIR/lexorra.db)\n"
           "  secrets: LEXORRA_SERVER_KEY and LEXORRA_SIGNING_KEY, or \"server_key\" / \"signing_key\" in the\n"
           "  config file (default DIR/server.json); missing ones are generated into DIR/secrets.json (0600).\n"
           "operator commands (docs/server-operations.md):\n"
           "  lexorra-server backup --data-dir DIR --to FILE     a consistent copy of the live SQLite database\n"
           "  lexorra-server restore --from FILE --data-dir DIR  a backup into a data folder without a database\n"
           "  lexorra-server admin [--data-dir DIR] COMMAND      moderation (lexorra-server admin help)\n";
}

// Accepts bytes 0x21 to 0x7e except ':', so non-ASCII text is refused too. Parse applies it to a
// supplied key, ResolveSecrets to one read from the secrets file.
bool ValidServerKey(const std::string& key) {
    if (key.size() < 6 || key.size() > 128) return false;
    for (unsigned char c : key)
        if (c <= 0x20 || c >= 0x7f || c == ':') return false;
    return true;
}

namespace {

// The whole string must be a number within min and max. stoll stops at the first non-digit, so
// "80x" gives used = 2 against a size of 3 and is refused; text without digits and overflow throw
// and end as nullopt.
std::optional<std::int64_t> ParseInt(const std::string& s, std::int64_t min, std::int64_t max) {
    if (s.empty()) return std::nullopt;
    size_t used = 0;
    try {
        long long v = std::stoll(s, &used);
        if (used != s.size() || v < min || v > max) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// Zero is a valid result and turns the limiter off. An empty string makes stod throw and so gives
// nullopt.
std::optional<double> ParseRate(const std::string& s) {
    try {
        size_t used = 0;
        double v = std::stod(s, &used);
        if (used != s.size() || v < 0 || v > 1e9) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// Returns two hex digits per byte: 16 bytes become 32 characters and 32 bytes become 64, which
// meets the length rules for both keys. Failure throws, so a weak key is never returned.
std::string RandomKey(size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("no random bytes");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// A variable that is set but empty counts as unset, so it cannot blank out a value that is already
// there.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

}  // namespace

std::optional<std::string> ServerOptions::Parse(int argc, char** argv, ServerOptions& o) {
    bool keyFromArgs = false, dbFromArgs = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") return std::string("help");
        if (i + 1 >= argc) return "missing value for " + a;
        std::string v = argv[++i];
        if (a == "--metrics-listen") {
            size_t colon = v.rfind(':');
            auto port = colon == std::string::npos ? std::nullopt : ParseInt(v.substr(colon + 1), 0, 65535);
            if (!port || colon == 0) return a + " wants HOST:PORT";
            o.metricsHost = v.substr(0, colon);
            o.metricsPort = static_cast<int>(*port);
        } else if (a == "--metrics-port-file") o.metricsPortFile = v;
        else if (a == "--listen" || a == "--ws-listen") {
            size_t colon = v.rfind(':');
            auto port = colon == std::string::npos ? std::nullopt : ParseInt(v.substr(colon + 1), 0, 65535);
            if (!port || colon == 0) return a + " wants HOST:PORT";
            (a == "--listen" ? o.host : o.wsHost) = v.substr(0, colon);
            (a == "--listen" ? o.port : o.wsPort) = static_cast<int>(*port);
        } else if (a == "--ws-port-file") o.wsPortFile = v;
        else if (a == "--ws-idle-timeout") {
            auto n = ParseInt(v, 1, 24 * 3600);
            if (!n) return a + " wants a number of seconds";
            o.wsIdleTimeout = static_cast<int>(*n);
        } else if (a == "--ws-max-connections") {
            auto n = ParseInt(v, 1, 1000000);
            if (!n) return a + " wants a number from 1 to 1000000";
            o.wsMaxConnections = static_cast<int>(*n);
        } else if (a == "--io-threads" || a == "--max-connections" || a == "--max-connections-per-address" ||
                   a == "--max-header-bytes" || a == "--max-header-fields" || a == "--max-body-bytes" ||
                   a == "--max-events-body-bytes") {
            const bool zeroOk = a == "--max-connections-per-address";
            auto n = ParseInt(v, zeroOk ? 0 : 1, 1LL << 30);
            if (!n) return a + (zeroOk ? " wants a number (0: no cap)" : " wants a positive number");
            const auto u = static_cast<size_t>(*n);
            if (a == "--io-threads") o.ioThreads = static_cast<int>(std::min<size_t>(u, 4096));
            else if (a == "--max-connections") o.limits.maxConnections = u;
            else if (a == "--max-connections-per-address") o.limits.maxConnectionsPerAddress = u;
            else if (a == "--max-header-bytes") o.limits.maxHeaderBytes = u;
            else if (a == "--max-header-fields") o.limits.maxHeaderFields = u;
            else if (a == "--max-body-bytes") o.limits.maxBodyBytes = u;
            else o.maxEventsBodyBytes = u;
        } else if (a == "--head-timeout" || a == "--body-timeout" || a == "--keep-alive-timeout" ||
                   a == "--ws-upgrade-timeout") {
            auto r = ParseRate(v);
            if (!r || *r <= 0 || *r > 3600) return a + " wants a number of seconds";
            (a == "--head-timeout"         ? o.limits.headTimeout
             : a == "--body-timeout"       ? o.limits.bodyTimeout
             : a == "--keep-alive-timeout" ? o.limits.keepAliveTimeout
                                           : o.limits.upgradeTimeout) = *r;
        } else if (a == "--install-events-per-second" || a == "--address-events-per-second") {
            auto r = ParseRate(v);
            if (!r) return a + " wants a non-negative number";
            (a == "--install-events-per-second" ? o.installEventsPerSecond : o.addressEventsPerSecond) = *r;
        } else if (a == "--install-events-per-day" || a == "--address-events-per-day") {
            auto n = ParseInt(v, 0, 1LL << 40);
            if (!n) return a + " wants a non-negative number";
            (a == "--install-events-per-day" ? o.installEventsPerDay : o.addressEventsPerDay) = *n;
        } else if (a == "--data-dir") o.dataDir = v;
        else if (a == "--database") { o.database = v; dbFromArgs = true; }
        else if (a == "--server-key") { o.serverKey = v; keyFromArgs = true; }
        else if (a == "--config") o.configFile = v;
        else if (a == "--port-file") o.portFile = v;
        else if (a == "--remote-config") o.remoteConfigFile = v;
        else if (a == "--promo-dir") o.promoDir = v;
        else if (a == "--geoip") o.geoipCountry = v;
        else if (a == "--geoip-city") o.geoipCity = v;
        else if (a == "--trust-proxy") o.trustProxy = v;
        else if (a == "--name-blocklist") o.nameBlocklist = v;
        else if (a == "--max-score" || a == "--score-rise-burst") {
            auto n = ParseInt(v, 0, 9007199254740991LL);
            if (!n) return a + " wants a number from 0 to 2^53-1";
            (a == "--max-score" ? o.maxScore : o.scoreRiseBurst) = *n;
        } else if (a == "--score-rise-per-minute") {
            auto r = ParseRate(v);
            if (!r) return a + " wants a non-negative number";
            o.scoreRisePerMinute = *r;
        }
        else if (a == "--web-root") o.webRoot = v;
        else if (a == "--web-csp") o.webCsp = v;
        else if (a == "--log-level") {
            if (!ServerLog::Parse(v)) return "--log-level wants debug, info, warn or error";
            o.logLevel = v;
        } else if (a == "--session-lifetime" || a == "--refresh-lifetime") {
            auto n = ParseInt(v, 1, 10LL * 365 * 24 * 3600);
            if (!n) return a + " wants a number of seconds";
            (a == "--session-lifetime" ? o.sessionLifetime : o.refreshLifetime) = *n;
        } else if (a == "--threads" || a == "--db-connections") {
            auto n = ParseInt(v, 1, 4096);
            if (!n) return a + " wants a number from 1 to 4096";
            (a == "--threads" ? o.threads : o.dbConnections) = static_cast<int>(*n);
        } else if (a == "--rate-limit" || a == "--auth-rate-limit") {
            auto r = ParseRate(v);
            if (!r) return a + " wants a non-negative number";
            (a == "--rate-limit" ? o.rateLimit : o.authRateLimit) = *r;
        } else return "unknown option " + a;
    }
    if (!keyFromArgs) {
        if (const char* k = Env("LEXORRA_SERVER_KEY")) o.serverKey = k;
    }
    if (const char* k = Env("LEXORRA_SIGNING_KEY")) o.signingKey = k;
    if (!dbFromArgs) {
        if (const char* d = Env("LEXORRA_DATABASE_URL")) o.database = d;
    }
    // The config file fills what the command line and the environment left open.
    const bool explicitConfig = !o.configFile.empty();
    fs::path config = explicitConfig ? fs::path(o.configFile) : fs::path(o.dataDir) / "server.json";
    std::error_code ec;
    if (fs::exists(config, ec)) {
        std::ifstream in(config);
        auto doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_object()) return "config file " + config.string() + " is not a JSON object";
        auto text = [&](const char* key, std::string& into) {
            if (into.empty() && doc.contains(key) && doc[key].is_string()) into = doc[key].get<std::string>();
        };
        text("server_key", o.serverKey);
        text("signing_key", o.signingKey);
        text("database", o.database);
        if (doc.contains("session_lifetime") && doc["session_lifetime"].is_number_integer())
            o.sessionLifetime = doc["session_lifetime"].get<std::int64_t>();
        if (doc.contains("refresh_lifetime") && doc["refresh_lifetime"].is_number_integer())
            o.refreshLifetime = doc["refresh_lifetime"].get<std::int64_t>();
    } else if (explicitConfig) {
        return "config file " + config.string() + " not found";
    }
    if (!o.serverKey.empty() && !ValidServerKey(o.serverKey))
        return "the server key must be 6-128 printable characters without spaces or ':'";
    return std::nullopt;
}

std::optional<std::string> ServerOptions::ResolveSecrets() {
    std::error_code ec;
    // Done even when both keys are known, since the default database file lives in this folder.
    fs::create_directories(dataDir, ec);
    if (ec) return "cannot create the data folder " + dataDir + ": " + ec.message();
    // With both keys supplied, the secrets file is neither read nor written.
    if (!serverKey.empty() && signingKey.size() >= 32) return std::nullopt;
    if (!signingKey.empty() && signingKey.size() < 32) return "the signing key must be at least 32 characters";
    const fs::path path = fs::path(dataDir) / "secrets.json";
    nlohmann::json stored = nlohmann::json::object();
    if (fs::exists(path, ec)) {
        std::ifstream in(path);
        stored = nlohmann::json::parse(in, nullptr, false);
        // Stops instead of generating new keys over the file: a new signing key would invalidate
        // the tokens already issued.
        if (!stored.is_object()) return "secrets file " + path.string() + " is damaged";
    }
    bool changed = false;
    // A supplied value wins, then a stored one, then a new random one. Only generated values are
    // added to the file, so a server key from the command line is not saved even if the signing
    // key is generated beside it.
    auto fill = [&](std::string& value, const char* key, size_t bytes) {
        if (!value.empty()) return;
        if (stored.contains(key) && stored[key].is_string()) value = stored[key].get<std::string>();
        else {
            value = RandomKey(bytes);
            stored[key] = value;
            changed = true;
        }
    };
    fill(serverKey, "server_key", 16);
    fill(signingKey, "signing_key", 32);
    if (changed) {
        // Written private from the first byte: created 0600, then renamed into place.
        const std::string tmp = path.string() + ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return "cannot write " + tmp;
        std::string text = stored.dump(2) + "\n";
        // The data is synced before the rename, so a crash cannot leave the final name pointing at
        // a half-written file.
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        ::fchmod(fd, 0600);
        ::close(fd);
        // rename replaces the target in one step; readers see the old file or the complete new
        // one.
        if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) return "cannot write " + path.string();
        LogInfo("generated missing secrets", {{"file", path.string()}});
    }
    // Checked again because the key may have come from secrets.json, which Parse never reads.
    if (!ValidServerKey(serverKey)) return "the server key must be 6-128 printable characters without spaces or ':'";
    return std::nullopt;
}

FrontLimits ServerOptions::Limits() const {
    FrontLimits l = limits;
    l.unlimitedAddress = trustProxy;
    return l;
}

std::string ServerOptions::NameBlocklistFile() const {
    return nameBlocklist.empty() ? (fs::path(dataDir) / "name-blocklist.txt").string() : nameBlocklist;
}

// Returns a plain path or a URL; Server tells PostgreSQL from SQLite by its "postgres" prefix.
std::string ServerOptions::DatabaseUrl() const {
    return database.empty() ? (fs::path(dataDir) / "lexorra.db").string() : database;
}

}  // namespace lx::server
