#include "state/GZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "state/CodecError.h"
#include "state/Crypto.h"

namespace lx {

namespace {
void PutLe(std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
}  // namespace

// Written by hand as stored (uncompressed) deflate blocks: the bytes then follow from the gzip
// format alone, not from the deflate implementation, whose output differs between zlib versions
// and forks (and with it every protected key). Stored values are a few dozen bytes, so
// compression would gain nothing anyway.
std::optional<std::string> GZip::CompressData(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    const std::string& in = *value;
    std::string out;
    out.reserve(in.size() + in.size() / 65535 * 5 + 32);
    // Magic, deflate, no flags, no time stamp, no extra flags, operating system "unknown".
    out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    for (size_t pos = 0; pos < in.size();) {
        const size_t len = std::min<size_t>(65535, in.size() - pos);
        const bool last = pos + len == in.size();
        out.push_back(last ? '\x01' : '\x00');  // BFINAL, BTYPE 00 (stored)
        PutLe(out, uint32_t(len), 2);
        PutLe(out, uint32_t(~len & 0xFFFF), 2);
        out.append(in, pos, len);
        pos += len;
    }
    PutLe(out, uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(in.data()), uInt(in.size()))), 4);
    PutLe(out, uint32_t(in.size() & 0xFFFFFFFFu), 4);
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
