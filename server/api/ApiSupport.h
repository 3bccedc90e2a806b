#pragma once
#include "api/Api.h"
#include "api/ApiError.h"
#include "front/Routes.h"
#include "storage/Database.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace lx::server {

std::string JsonText(const nlohmann::json& body);
void Reply(Response& res, int status, const nlohmann::json& body);
void ReplyText(Response& res, int status, const std::string& jsonText);
void ReplyError(Response& res, const ApiError& e);
// The request's JSON object body (400 otherwise).
nlohmann::json Body(const Request& req);
std::optional<std::string> DecodeBase64(const std::string& in);
// The game identifies itself with the server key as HTTP Basic user name and an empty password.
void RequireServerKey(ApiContext& api, const Request& req);
void LogStorageFailure(const Request& req, const DbError& e);

// Runs a handler, turning refusals and storage failures into JSON errors.
template <class F>
Handler Guard(F f) {
    return [f](const Request& req, Response& res) {
        try {
            f(req, res);
        } catch (const ApiError& e) {
            ReplyError(res, e);
        } catch (const DbError& e) {
            LogStorageFailure(req, e);
            ReplyError(res, {503, "unavailable", "The service is unavailable, try again later."});
        }
    };
}

}  // namespace lx::server
