#pragma once
#include <string>

namespace lx::server {

// A refusal a handler throws: the status and the JSON error body's code and message.
struct ApiError {
    int status;
    std::string code, message;
};

}  // namespace lx::server
