/*
 * Turns handler results and failures into JSON replies, and checks the server key. Replies built
 * from a JSON value pass through JsonText, while text that is already rendered goes straight to
 * ReplyText. Failures reach ReplyFailure as stored exceptions, and their type decides the status.
 */
#include "api/ApiSupport.h"

#include "ServerLog.h"
#include "metrics/Metrics.h"
#include "api/RequestBodies.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace lx::server {

using nlohmann::json;

// Compact output. With the replace handler, broken UTF-8 in a string becomes a replacement
// character, where the library's default would throw in the middle of a reply.
std::string JsonText(const json& body) { return body.dump(-1, ' ', false, json::error_handler_t::replace); }

void Reply(Response& res, int status, const json& body) { ReplyText(res, status, JsonText(body)); }

void ReplyText(Response& res, int status, const std::string& jsonText) {
    res.Set(status, jsonText);
}

void ReplyError(Response& res, const ApiError& e) {
    Reply(res, e.status, {{"error", {{"code", e.code}, {"message", e.message}}}});
}

json Body(const Request& req) { return ParseJsonObject(req.body); }

std::optional<std::string> DecodeBase64(const std::string& in) {
    if (in.empty() || in.size() % 4 != 0 || in.size() > 1024) return std::nullopt;
    std::string out(in.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(in.data()),
                            static_cast<int>(in.size()));
    if (n < 0) return std::nullopt;
    // The decoder counts padding as zero bytes, so they are cut off here: "YTo=" decodes to 3
    // bytes, has one '=', and leaves the 2 bytes "a:".
    size_t pad = (in.end()[-1] == '=') + (in.end()[-2] == '=');
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

void RequireServerKey(ApiContext& api, const Request& req) {
    const std::string h = req.Header("Authorization");
    std::optional<std::string> creds;
    if (h.rfind("Basic ", 0) == 0) creds = DecodeBase64(h.substr(6));
    const std::string& key = api.options.serverKey;
    // The user name ends at the first colon; without one the whole text is taken. The sizes are
    // compared first because CRYPTO_memcmp reads key.size() bytes from both sides, in a time that
    // does not depend on where they differ.
    std::string given = creds ? creds->substr(0, creds->find(':')) : "";
    if (!creds || given.size() != key.size() || CRYPTO_memcmp(given.data(), key.data(), key.size()) != 0)
        throw ApiError{401, "unauthenticated", "Server key invalid."};
}

void ReplyFailure(const Request& req, Response& res, std::exception_ptr e) {
    try {
        std::rethrow_exception(std::move(e));
    } catch (const ApiError& refused) {
        ReplyError(res, refused);
    } catch (const DbError& failed) {
        LogStorageFailure(req, failed);
        ReplyError(res, {503, "unavailable", "The service is unavailable, try again later."});
    }
}

void LogStorageFailure(const Request& req, const DbError& e) {
    // Counted outside the throttled log, so the metric includes each failure passed here.
    Metrics::Global().dbErrors.Add();
    static ThrottledLog log(LogLevel::Error, "storage failure");
    log.Write({{"path", req.path}, {"error", e.what()}});
}

}  // namespace lx::server
