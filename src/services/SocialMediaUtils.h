#pragma once
#include <memory>

#include "services/SocialMediaShareConfig.h"

namespace lx {

// Holds the one share-rules record, read from the remote configuration on first use.
class SocialMediaUtils {
public:
    static const SocialMediaShareConfig& ShareConfig();
    // Drops the record so the next use reads the configuration again (tests).
    static void Reset() { _config.reset(); }

private:
    static inline std::unique_ptr<SocialMediaShareConfig> _config;
};

}  // namespace lx
