#pragma once
#include <string>

namespace lx {

// What an ad SDK reports about one ad; the house networks fill it the way a real network would.
struct AdInfo {
    std::string adUnitId;
    std::string networkName;
    std::string placement;
    std::string format = "REWARDED";
    double revenue = 0;  // house ads earn nothing
};

struct AdError {
    int code = 0;
    std::string message;
};

}  // namespace lx
