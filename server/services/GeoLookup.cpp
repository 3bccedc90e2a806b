/*
 * Turns a client address into a country and region from up to three databases, opened once at
 * construction. A handle is null when its file name is empty or the file cannot be opened, and
 * Lookup then leaves the fields at their defaults or falls back. An address without a colon tries
 * the city database first, then the country one; an address with a colon uses only the v6 country
 * database.
 */
#include "services/GeoLookup.h"

#include "ServerLog.h"

#include <GeoIP.h>
#include <GeoIPCity.h>

namespace lx::server {

struct GeoLookup::Impl {
    GeoIP* country = nullptr;
    GeoIP* country6 = nullptr;
    GeoIP* city = nullptr;
};

namespace {
GeoIP* Open(const std::string& file, const char* what) {
    if (file.empty()) return nullptr;
    GeoIP* db = GeoIP_open(file.c_str(), GEOIP_MEMORY_CACHE | GEOIP_SILENCE);
    if (!db) LogInfo("no GeoIP database, places read unknown", {{"kind", what}, {"file", file}});
    return db;
}
}  // namespace

GeoLookup::GeoLookup(const std::string& countryDb, const std::string& cityDb) : _impl(std::make_unique<Impl>()) {
    _impl->country = Open(countryDb, "country");
    std::string v6 = countryDb;
    // The v6 name puts "v6" before the extension: "GeoIP.dat" gives "GeoIPv6.dat". An empty name
    // stays empty, so Open skips it.
    if (auto dot = v6.rfind(".dat"); dot != std::string::npos) v6.insert(dot, "v6");
    _impl->country6 = Open(v6, "country v6");
    _impl->city = Open(cityDb, "city");
}

GeoLookup::~GeoLookup() {
    for (GeoIP* db : {_impl->country, _impl->country6, _impl->city})
        if (db) GeoIP_delete(db);
}

GeoLookup::Place GeoLookup::Lookup(const std::string& address) {
    Place place;
    std::lock_guard lock(_mutex);
    const bool v6 = address.find(':') != std::string::npos;
    if (_impl->city && !v6) {
        if (GeoIPRecord* r = GeoIP_record_by_addr(_impl->city, address.c_str())) {
            if (r->country_code) place.country = r->country_code;
            if (r->country_code && r->region)
                if (const char* name = GeoIP_region_name_by_code(r->country_code, r->region)) place.region = name;
            // The record owns its strings, so they are copied into place before it is freed.
            GeoIPRecord_delete(r);
            return place;
        }
    }
    const char* code = nullptr;
    if (v6 && _impl->country6) code = GeoIP_country_code_by_addr_v6(_impl->country6, address.c_str());
    else if (!v6 && _impl->country) code = GeoIP_country_code_by_addr(_impl->country, address.c_str());
    if (code) place.country = code;
    return place;
}

}  // namespace lx::server
