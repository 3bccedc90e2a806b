#pragma once
#include "api/Api.h"
#include "api/ApiError.h"
#include "front/Routes.h"
#include "storage/Database.h"

#include <nlohmann/json.hpp>

#include <exception>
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

// The reply to what a handler threw: refusals and storage failures become JSON errors; anything
// else goes on to the front (500).
void ReplyFailure(const Request& req, Response& res, std::exception_ptr e);

// Runs a handler, turning refusals and storage failures into JSON errors.
template <class F>
Handler Guard(F f) {
    return [f](const Request& req, Response& res) {
        try {
            f(req, res);
        } catch (...) {
            ReplyFailure(req, res, std::current_exception());
        }
    };
}

// The same for a handler that answers later: what it throws before it has handed the request
// on is answered at once.
template <class F>
AsyncHandler GuardAsync(F f) {
    return [f](const Request& req, Responder reply) {
        try {
            f(req, reply);
        } catch (...) {
            reply([e = std::current_exception()](const Request& r, Response& res) { ReplyFailure(r, res, e); });
        }
    };
}

}  // namespace lx::server
