#include "state/GZip.h"

#include <zlib.h>

#include "state/CodecError.h"
#include "state/Crypto.h"

namespace lx {

std::optional<std::string> GZip::CompressData(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    z_stream zs{};
    // windowBits 15 + 16: a gzip wrapper with zlib's default header (mtime 0, no name).
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CodecError("GZip: cannot start compressor");
    std::string out(deflateBound(&zs, uLong(value->size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(value->data()));
    zs.avail_in = uInt(value->size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw CodecError("GZip: compression failed");
    return Crypto::Base64Encode(out);
}

std::optional<std::string> GZip::DecompressData(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    const std::string in = Crypto::Base64Decode(*value);
    if (in.empty()) throw CodecError("GZip: no data");
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) throw CodecError("GZip: cannot start decompressor");
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(in.size());
    std::string out;
    char buf[16384];
    std::string error;
    // Concatenated members decompress one after the other, as gunzip does.
    while (true) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        int rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
        if (out.size() > MaxDecompressedSize) { error = "GZip: data too large"; break; }
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0) break;
            inflateReset(&zs);
            continue;
        }
        if (rc == Z_OK) continue;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) { error = "GZip: truncated data"; break; }
        error = std::string("GZip: ") + (zs.msg ? zs.msg : "invalid data");
        break;
    }
    inflateEnd(&zs);
    if (!error.empty()) throw CodecError(error);
    return out;
}

}  // namespace lx
