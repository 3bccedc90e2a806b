/*
 * Reads typed settings out of a shared JSON object and reports any value that does not fit. Each
 * typed getter fetches its value through Raw, which deals with an absent key, then checks the JSON
 * type itself or leaves that to a LayoutProps parser. Failures end in Fail, so the messages share
 * one form.
 */
#include "platform/LayoutValues.h"

#include "platform/LayoutError.h"
#include "platform/LayoutProps.h"

namespace lx {

using nlohmann::json;

void LayoutValues::Fail(const std::string& key, const std::string& why) const {
    throw LayoutError(_file + ": value \"" + key + "\": " + why);
}

bool LayoutValues::Has(const std::string& key) const { return _values && _values->contains(key); }

// The reference points into the shared JSON object, so it holds only while that object lives. Has
// also covers a null _values, which at() below would otherwise dereference.
const json& LayoutValues::Raw(const std::string& key) const {
    if (!Has(key)) Fail(key, "missing");
    return _values->at(key);
}

float LayoutValues::Float(const std::string& key) const {
    const json& v = Raw(key);
    // The parser's message lacks the file, so the error is caught and thrown again through Fail.
    // Fail is [[noreturn]], which is why the catch path needs no return value.
    try { return LayoutProps::ParseFloat(v, key); } catch (const LayoutError& e) { Fail(key, e.what()); }
}

int LayoutValues::Int(const std::string& key) const {
    const json& v = Raw(key);
    // nlohmann::json stores 3.0 as floating point, so it is refused here although its value is
    // whole.
    if (!v.is_number_integer()) Fail(key, "not an integer: " + v.dump());
    return v.get<int>();
}

bool LayoutValues::Bool(const std::string& key) const {
    const json& v = Raw(key);
    if (!v.is_boolean()) Fail(key, "not true/false: " + v.dump());
    return v.get<bool>();
}

std::string LayoutValues::String(const std::string& key) const {
    const json& v = Raw(key);
    if (!v.is_string()) Fail(key, "not text: " + v.dump());
    return v.get<std::string>();
}

Color LayoutValues::ColorValue(const std::string& key) const {
    const json& v = Raw(key);
    try { return LayoutProps::ParseColor(v, key); } catch (const LayoutError& e) { Fail(key, e.what()); }
}

Vec2 LayoutValues::Vec2Value(const std::string& key) const {
    const json& v = Raw(key);
    try { return LayoutProps::ParseVec2(v, key); } catch (const LayoutError& e) { Fail(key, e.what()); }
}

std::vector<int> LayoutValues::IntList(const std::string& key) const {
    const json& v = Raw(key);
    if (!v.is_array()) Fail(key, "not a list: " + v.dump());
    std::vector<int> out;
    // One wrong element rejects the whole list, while an empty array passes and gives an empty
    // vector.
    for (auto& e : v) {
        if (!e.is_number_integer()) Fail(key, "not a list of integers: " + v.dump());
        out.push_back(e.get<int>());
    }
    return out;
}

std::vector<float> LayoutValues::FloatList(const std::string& key) const {
    const json& v = Raw(key);
    if (!v.is_array()) Fail(key, "not a list: " + v.dump());
    std::vector<float> out;
    for (auto& e : v) {
        try { out.push_back(LayoutProps::ParseFloat(e, key)); } catch (const LayoutError& err) { Fail(key, err.what()); }
    }
    return out;
}

std::vector<std::string> LayoutValues::StringList(const std::string& key) const {
    const json& v = Raw(key);
    if (!v.is_array()) Fail(key, "not a list: " + v.dump());
    std::vector<std::string> out;
    for (auto& e : v) {
        if (!e.is_string()) Fail(key, "not a list of texts: " + v.dump());
        out.push_back(e.get<std::string>());
    }
    return out;
}

}  // namespace lx
