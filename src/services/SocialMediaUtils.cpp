/*
 * Parses the share rules on the first call and keeps that record, so values arriving later stay
 * unseen until Reset.
 */
#include "services/SocialMediaUtils.h"

#include "services/RemoteConfigController.h"

namespace lx {

const SocialMediaShareConfig& SocialMediaUtils::ShareConfig() {
    if (!_config)
        _config = std::make_unique<SocialMediaShareConfig>(SocialMediaShareConfig::Parse(
            RemoteConfigController::GetShareLevelEndRules(), RemoteConfigController::SocialMediaUrls));
    return *_config;
}

}  // namespace lx
