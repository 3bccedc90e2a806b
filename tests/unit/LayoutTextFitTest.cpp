#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/TextLayout.h"

using namespace lx;
namespace fs = std::filesystem;
using nlohmann::json;

// Every screen's bulb balance sits in a small badge beside its "+" button. A player who has
// saved up a five- or six-digit balance must still read it whole: it shrinks to its badge rather
// than running under the button (the play screen and the level end showed "1234" of 12345).
TEST(LayoutTextFit, ASixDigitBalanceStaysInsideItsBadgeOnEveryScreen) {
    const fs::path dir = fs::path(LEXORRA_FIXTURES) / "../../assets/layouts";
    const std::set<std::string> names = {"_bulbCounter", "_bulbCounterText", "_bulbsCounterText", "bulbCounterText"};
    int counters = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const json layout = json::parse(in);
        std::function<void(const json&, const json&)> visit = [&](const json& node, const json& parent) {
            if (node.contains("size") && names.count(node.value("name", ""))) {
                // The badge's button sits at its right end: the counter's box must stop short of it.
                const float left = node["pos"][0].get<float>(), right = left + node["size"][0].get<float>();
                for (const auto& sibling : parent.value("children", json::array())) {
                    if (sibling.value("anchor", "") != "right" || !sibling.contains("size")) continue;
                    const float buttonLeft = parent["size"][0].get<float>() + sibling["pos"][0].get<float>() -
                                             sibling["size"][0].get<float>();
                    EXPECT_LE(right, buttonLeft) << entry.path().filename() << ": the counter runs under "
                                                 << sibling["name"];
                }
                for (const auto& c : node.value("components", json::array())) {
                    if (c.value("type", "") != "Text") continue;
                    TextLayout::Style st;
                    st.font = c.value("font", st.font);
                    st.fontSize = c.value("size", st.fontSize);
                    st.wrap = c.value("wrap", st.wrap);
                    st.autoShrink = c.value("autoShrink", st.autoShrink);
                    const Vec2 box{node["size"][0].get<float>(), node["size"][1].get<float>()};
                    auto r = TextLayout::Layout("123456", st, box, 1);
                    ASSERT_FALSE(r.lineWidths.empty());
                    EXPECT_LE(r.lineWidths[0], box.x + 0.5f)
                        << entry.path().filename() << " " << node["name"] << ": " << r.lineWidths[0] << " px in " << box.x;
                    ++counters;
                }
            }
            for (const auto& child : node.value("children", json::array())) visit(child, node);
        };
        visit(layout["root"], json::object());
    }
    EXPECT_GE(counters, 13);  // the screens with a balance badge were all read
}

// The leaderboard name field takes up to its character limit; the widest such name (all W) must
// stay inside the field instead of spilling past its rounded ends.
TEST(LayoutTextFit, TheLongestNameStaysInsideTheNameField) {
    std::ifstream in(fs::path(LEXORRA_FIXTURES) / "../../assets/layouts/LeaderboardMenu.json");
    const json layout = json::parse(in);
    const json* field = nullptr;
    std::function<void(const json&)> find = [&](const json& node) {
        if (node.value("name", "") == "_InputField") field = &node;
        if (node.contains("children"))
            for (const auto& child : node["children"]) find(child);
    };
    find(layout["root"]);
    ASSERT_NE(field, nullptr);
    int limit = 0;
    for (const auto& c : (*field)["components"])
        if (c.value("type", "") == "InputField") limit = c.value("characterLimit", 0);
    ASSERT_GT(limit, 0);
    const Vec2 box{(*field)["size"][0].get<float>(), (*field)["size"][1].get<float>()};
    for (const auto& child : (*field)["children"]) {
        if (child.value("name", "") != "Text") continue;
        const json& c = child["components"][0];
        // the text stretches over the field less its side margins
        Vec2 textBox = box;
        if (child.contains("rect") && child["rect"].contains("sizeDelta"))
            textBox.x += child["rect"]["sizeDelta"][0].get<float>();
        TextLayout::Style st;
        st.font = c.value("font", st.font);
        st.fontSize = c.value("size", st.fontSize);
        st.wrap = c.value("wrap", st.wrap);
        st.autoShrink = c.value("autoShrink", st.autoShrink);
        auto r = TextLayout::Layout(std::string(size_t(limit), 'W'), st, textBox, 1);
        ASSERT_FALSE(r.lineWidths.empty());
        EXPECT_LE(r.lineWidths[0], textBox.x) << limit << " letters take " << r.lineWidths[0] << " px in " << textBox.x;
        return;
    }
    FAIL() << "the name field has no Text child";
}
