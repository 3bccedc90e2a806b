#pragma once
#include <memory>
#include <mutex>
#include <string>

namespace lx::server {

// Country (and, with a city database, region) of a client address, from the GeoIP databases
// on the machine. What is not known reads "unknown"; the game treats that as outside every
// consent region, as it would an address it cannot place.
class GeoLookup {
public:
    GeoLookup(const std::string& countryDb, const std::string& cityDb);
    ~GeoLookup();
    struct Place {
        std::string country = "unknown", region = "unknown";
    };
    Place Lookup(const std::string& address);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::mutex _mutex;  // the library's handles are not shared between threads
};

}  // namespace lx::server
