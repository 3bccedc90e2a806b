/*
 * Builds service addresses and the authorization header from the configuration, reading it afresh
 * on each call so that nothing is cached here.
 */
#include "services/ServiceEndpoint.h"

#include "platform/Config.h"
#include "state/Crypto.h"

namespace lx {

std::string ServiceEndpoint::Url(const std::string& path, const std::string& overrideKey) {
    if (!overrideKey.empty()) {
        std::string own = Config::GetString(overrideKey, "");
        // The configured address is returned as it stands, without the path, so the entry must
        // hold the full address including any path.
        if (!own.empty()) return own;
    }
    return Config::GetString("backend.scheme", "http") + "://" + Config::GetString("backend.host", "127.0.0.1") + ":" +
           std::to_string(Config::GetInt("backend.port", 7350)) + path;
}

std::map<std::string, std::string> ServiceEndpoint::AuthHeaders() {
    // Basic credentials have the form user:password before encoding, so the colon must stay even
    // though no password follows it.
    return {{"Authorization", "Basic " + Crypto::Base64Encode(Config::GetString("backend.serverKey", "") + ":")}};
}

}  // namespace lx
