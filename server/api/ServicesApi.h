#pragma once
#include "api/Api.h"
#include "api/EventQuota.h"
#include "services/GeoLookup.h"
#include "services/RemoteValues.h"

namespace lx::server {

// What the game's services read besides the leaderboard: remote configuration, the analytics
// ingest, the consent-region lookup and the promotion catalogue with its clips.
struct ServiceContent {
    RemoteValues remoteValues;
    GeoLookup geo;
    std::string promoDir;
    std::string trustedProxy;  // the one peer whose X-Forwarded-For is believed; empty: none
    EventQuota eventQuota;
};

void InstallServiceRoutes(Routes& http, ApiContext& api, ServiceContent& content);

}  // namespace lx::server
