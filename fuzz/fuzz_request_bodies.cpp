// The server's request bodies through every body reader: any bytes are either read or refused
// with a 400, never another exception (which the server would answer with a 500) or a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/RequestBodies.h"

using namespace lx::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json doc;
    try {
        doc = ParseJsonObject(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const ApiError& e) {
        if (e.status != 400) std::abort();
        return 0;
    }
    auto run = [&](auto reader) {
        try {
            reader(doc);
        } catch (const ApiError& e) {
            if (e.status != 400) std::abort();
        }
    };
    run(ParseCustomAuth);
    run(ParseRefresh);
    run(ParseAccountUpdate);
    run(ParseScore);
    run(ParseEventBatch);
    return 0;
}
