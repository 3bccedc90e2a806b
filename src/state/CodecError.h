#pragma once
#include <stdexcept>
#include <string>

namespace lx {

// A stage of the protected-store codec rejected its input (Base64, cipher padding, gzip).
// JSON errors reach callers as nlohmann::json exceptions, unchanged.
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lx
