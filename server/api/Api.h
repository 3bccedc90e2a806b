#pragma once
#include "ServerOptions.h"
#include "api/HealthCheck.h"
#include "api/NameBlocklist.h"
#include "api/RateLimiter.h"
#include "auth/TokenSigner.h"
#include "auth/VerifiedTokens.h"
#include "storage/Storage.h"

namespace lx::server {

class Routes;

// What the request handlers share; every member is safe to use from several threads.
struct ApiContext {
    const ServerOptions& options;
    Storage& storage;
    TokenSigner signer;
    RateLimiter playerLimiter, authLimiter;
    VerifiedTokens sessions{signer};
    NameBlocklist nameBlocklist{options.NameBlocklistFile()};
    HealthCheck health{storage};
};

// The /v1 HTTP API and /healthz (docs/server-api.md).
void InstallRoutes(Routes& http, ApiContext& api);

}  // namespace lx::server
