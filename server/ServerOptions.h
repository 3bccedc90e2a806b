#pragma once
#include "front/HttpFront.h"

#include "GameScoreLimit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lx::server {

// Everything the server is started with. Secrets come from the command line, the environment
// (LEXORRA_SERVER_KEY, LEXORRA_SIGNING_KEY) or the config file; missing ones are generated on
// first start and kept in <data dir>/secrets.json (mode 0600).
struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 7350;
    std::string dataDir = "lexorra-server-data";
    std::string database;  // empty: SQLite in the data folder
    std::string configFile;
    std::string portFile;  // when set, the bound port is written there once listening
    std::string serverKey, signingKey;
    std::int64_t sessionLifetime = 3 * 24 * 3600;
    std::int64_t refreshLifetime = 30 * 24 * 3600;
    int threads = 0;        // handler threads; 0: picked from the core count
    int ioThreads = 0;      // the front's threads; 0: one a core
    int dbConnections = 0;  // 0: picked from the database kind
    double rateLimit = 50;      // requests per second per signed-in player (burst twice that); 0 = off
    double authRateLimit = 20;  // sign-ins per second per client address; 0 = off
    FrontLimits limits;                  // the front's limits; maxBodyBytes for most bodies
    size_t maxEventsBodyBytes = 64 * 1024;  // /v1/events carries batches
    // Analytics quotas (0: off): a game sends a few hundred events a day and at most its queue
    // of 5 000 at once.
    double installEventsPerSecond = 10, addressEventsPerSecond = 100;
    std::int64_t installEventsPerDay = 20000, addressEventsPerDay = 1000000;
    std::string logLevel = "info";
    std::string remoteConfigFile;  // empty: <data dir>/remote-config.json
    std::string promoDir;          // empty: <data dir>/promo
    std::string webRoot;           // the browser build's folder, served beside the API; empty: none
    std::string webCsp;            // the page's Content-Security-Policy; empty: WebRoot's default
    std::string geoipCountry = "/usr/share/GeoIP/GeoIP.dat";
    std::string geoipCity;         // a city database adds regions
    std::string trustProxy;        // address of a reverse proxy whose X-Forwarded-For is believed
    std::string nameBlocklist;     // empty: <data dir>/name-blocklist.txt
    // The operator's own listener for GET /metrics; port -1: none.
    std::string metricsHost;
    int metricsPort = -1;
    std::string metricsPortFile;
    // Score writes: a total above maxScore is refused (0: no cap), and so is a rise of more than
    // scoreRiseBurst plus scoreRisePerMinute for each minute since the record last changed (0: off).
    std::int64_t maxScore = kGameMaxTotalStars;
    double scoreRisePerMinute = 120;
    std::int64_t scoreRiseBurst = 30;
    // The realtime socket's own listener when split: empty host = --listen's host; port -1 =
    // none, the socket is served on --listen.
    std::string wsHost;
    int wsPort = -1;
    std::string wsPortFile;
    int wsIdleTimeout = 60;
    int wsMaxConnections = 10000;

    // Parses argv, then fills the rest from the environment and the config file. Returns an
    // error text (and prints nothing) when the arguments are wrong; "help" for --help.
    static std::optional<std::string> Parse(int argc, char** argv, ServerOptions& out);
    // Generates and stores missing secrets. Returns an error text on failure.
    std::optional<std::string> ResolveSecrets();
    std::string DatabaseUrl() const;
    FrontLimits Limits() const;
    std::string NameBlocklistFile() const;
    static const char* Usage();
};

bool ValidServerKey(const std::string& key);

}  // namespace lx::server
