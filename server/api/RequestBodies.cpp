/*
 * Turns the JSON text of a request into the plain structs the handlers use, throwing a 400
 * ApiError at the first field that does not fit. ParseJsonObject comes first and yields the
 * object; one of the other Parse functions then takes that object apart. They share OptionalText
 * and IntField for type checks, while limits on content come from the constants here and from the
 * Valid functions. Nothing is kept between calls, and a refused body yields no partial result.
 */
#include "api/RequestBodies.h"

#include "api/Validation.h"

namespace lx::server {

using nlohmann::json;

namespace {

// The refusal texts below spell these limits out as digits (200, 1-128), so a changed limit needs
// its message changed as well.
constexpr size_t kMaxEventsPerBatch = 200;
constexpr size_t kMaxEventName = 128, kMaxEventTime = 32, kMaxChannel = 32;
constexpr std::int64_t kMaxScore = 9007199254740991LL;  // 2^53-1: exact in every client's doubles

ApiError Bad(std::string message) { return {400, "bad_request", std::move(message)}; }

// A text field: none when absent or null, refused when of another type.
std::optional<std::string> OptionalText(const json& doc, const char* key, const std::string& what = "") {
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return std::nullopt;
    // The prefix only shapes the message: "Event " with the key "time" gives "Event 'time' must be
    // a string."
    if (!it->is_string()) throw Bad(what + "'" + key + "' must be a string.");
    return it->get<std::string>();
}

// An absent optional field reads as 0, but a null one is present and so refused, unlike in
// OptionalText.
std::int64_t IntField(const json& doc, const char* key, bool required) {
    const auto it = doc.find(key);
    if (it == doc.end()) {
        if (required) throw Bad(std::string("'") + key + "' is required.");
        return 0;
    }
    // The parser keeps non-negative integers as unsigned, so they are compared unsigned first:
    // read as int64, a value of 2^63 or more would turn negative. 9007199254740991 passes,
    // 9007199254740992 does not, and 5.0 is refused as a float.
    const bool ok = it->is_number_unsigned() ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxScore)
                    : it->is_number_integer() ? it->get<std::int64_t>() >= 0 && it->get<std::int64_t>() <= kMaxScore
                                              : false;
    if (!ok) throw Bad(std::string("'") + key + "' must be an integer from 0 to 2^53-1.");
    return it->get<std::int64_t>();
}

bool ValidInstallId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // The unsigned char matters: isalnum is undefined for the negative values a plain char can
    // hold.
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

AnalyticsEvent ParseEvent(const json& e) {
    if (!e.is_object()) throw Bad("Event must be an object.");
    AnalyticsEvent out;
    const auto seq = e.find("seq");
    // The upper bound is tested before the value is read as int64, so the read below cannot wrap.
    // Zero is refused too, which leaves 0 free to mean "no event" in the batch's acked.
    const bool seqOk = seq != e.end() && (seq->is_number_unsigned() ? seq->get<std::uint64_t>() <= INT64_MAX && seq->get<std::uint64_t>() >= 1
                                          : seq->is_number_integer() && seq->get<std::int64_t>() >= 1);
    if (!seqOk) throw Bad("Event 'seq' must be a positive integer.");
    out.seq = seq->get<std::int64_t>();
    auto name = OptionalText(e, "name", "Event ");
    if (!name) throw Bad("Event 'name' must be a string.");
    out.name = std::move(*name);
    if (out.name.empty() || out.name.size() > kMaxEventName || !IsPrintableText(out.name))
        throw Bad("Event 'name' must be 1-128 bytes of text without control characters.");
    if (const auto params = e.find("params"); params != e.end()) {
        if (!params->is_object()) throw Bad("Event 'params' must be an object.");
        // Compact text again; with the replace handler a string that is not valid UTF-8 is
        // patched, where the default handler would throw something other than an ApiError.
        out.params = params->dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
        out.params = "{}";
    }
    out.time = OptionalText(e, "time", "Event ").value_or("");
    if (out.time.size() > kMaxEventTime || !IsPrintableText(out.time)) throw Bad("Event 'time' must be a short text.");
    out.channel = OptionalText(e, "channel", "Event ").value_or("");
    if (out.channel.size() > kMaxChannel || !IsPrintableText(out.channel)) throw Bad("Event 'channel' is malformed.");
    return out;
}

}  // namespace

json ParseJsonObject(const std::string& body) {
    if (body.empty()) throw Bad("A JSON body is required.");
    // Parsing without exceptions returns a discarded value for malformed text. That is not an
    // object either, so the one check below refuses broken JSON, lists and bare values alike.
    auto doc = json::parse(body, nullptr, false);
    if (!doc.is_object()) throw Bad("The body must be a JSON object.");
    return doc;
}

CustomAuthBody ParseCustomAuth(const json& doc) {
    CustomAuthBody out;
    auto id = OptionalText(doc, "id");
    if (!id || !ValidCustomId(*id))
        throw ApiError{400, "invalid_id", "'id' must be 6-128 bytes of text without control characters."};
    out.id = std::move(*id);
    // Absent keeps the default of true; null is present and not a boolean, so it is refused.
    if (const auto create = doc.find("create"); create != doc.end()) {
        if (!create->is_boolean()) throw Bad("'create' must be true or false.");
        out.create = create->get<bool>();
    }
    out.username = OptionalText(doc, "username");
    // Has to come before the check below, which would refuse the empty name instead of taking it
    // as none.
    if (out.username && out.username->empty()) out.username.reset();
    if (out.username && !ValidUsername(*out.username))
        throw ApiError{400, "invalid_username", "A username is 1-20 letters, digits or '_'."};
    return out;
}

std::optional<std::string> ParseRefresh(const json& doc) { return OptionalText(doc, "refresh_token"); }

AccountUpdate ParseAccountUpdate(const json& doc) {
    // Absent and null both leave a field as none. An empty username is not dropped here as it is
    // in ParseCustomAuth, so it goes to the name check.
    AccountUpdate out{OptionalText(doc, "username"), OptionalText(doc, "avatar_url"), OptionalText(doc, "display_name")};
    if (out.username && !ValidUsername(*out.username))
        throw ApiError{400, "invalid_username", "A username is 1-20 letters, digits or '_'."};
    if (out.avatarUrl && !ValidAvatarName(*out.avatarUrl))
        throw ApiError{400, "invalid_avatar", "'avatar_url' must be one of avatar_1 … avatar_6."};
    if (out.displayName && !ValidDisplayName(*out.displayName))
        throw ApiError{400, "invalid_display_name", "'display_name' is up to 64 bytes of text."};
    return out;
}

ScoreBody ParseScore(const json& doc) { return {IntField(doc, "score", true), IntField(doc, "subscore", false)}; }

EventBatch ParseEventBatch(const json& doc) {
    EventBatch out;
    out.install = OptionalText(doc, "install").value_or("");
    // A missing install has become an empty text, which ValidInstallId refuses, so this check also
    // makes the field required.
    if (!ValidInstallId(out.install)) throw Bad("'install' must be 1-64 letters, digits, '-' or '_'.");
    const auto events = doc.find("events");
    if (events == doc.end() || !events->is_array()) throw Bad("'events' must be a list.");
    if (events->size() > kMaxEventsPerBatch) throw Bad("At most 200 events per batch.");
    for (const auto& e : *events) {
        // One malformed event throws and refuses the whole batch. The highest seq is tracked
        // because order is not required: 7, 9, 8 gives 9, and an empty list leaves 0.
        out.events.push_back(ParseEvent(e));
        out.acked = std::max(out.acked, out.events.back().seq);
    }
    return out;
}

}  // namespace lx::server
