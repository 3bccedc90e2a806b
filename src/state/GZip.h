#pragma once
#include <optional>
#include <string>

namespace lx {

// Text <-> gzip bytes written as Base64. Output is a pure function of the input on every
// platform (stored blocks, fixed header), which protected keys rely on. Reading accepts any gzip.
class GZip {
public:
    // None for empty or missing text.
    static std::optional<std::string> CompressData(const std::optional<std::string>& value);
    // None for empty or missing text; throws CodecError for bad Base64 or gzip data.
    static std::optional<std::string> DecompressData(const std::optional<std::string>& value);
    // Upper bound of a decompressed text; stored values are tiny, so anything larger is hostile.
    static constexpr size_t MaxDecompressedSize = 16u << 20;
};

}  // namespace lx
