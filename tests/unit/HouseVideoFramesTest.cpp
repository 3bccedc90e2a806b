// The house video tells one puzzle across its frames: the slots fill towards the answer the
// last puzzle frame announces, never towards another word.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// The letters in the answer slots of a frame (the big slot letters, left to right).
std::string SlotLetters(const nlohmann::json& frame) {
    std::string out;
    for (const auto& layer : frame["layers"])
        if (layer["type"] == "text" && layer.value("size", 0) == 88) out += layer["text"].get<std::string>();
    return out;
}

std::string AnnouncedAnswer(const nlohmann::json& frame) {
    for (const auto& layer : frame["layers"])
        if (layer["type"] == "text") {
            const std::string t = layer["text"];
            if (t.size() > 1 && t.back() == '!' && t.find(' ') == std::string::npos) return t.substr(0, t.size() - 1);
        }
    return "";
}

TEST(HouseVideoFrames, TheSlotsSpellTheAnswerTheVideoAnnounces) {
    std::string answer;
    std::vector<std::string> progress;
    for (int i = 1; i <= 6; ++i) {
        std::ifstream in(std::string(LEXORRA_SOURCE_DIR) + "/assets/Sprites/Ads/Promo" + std::to_string(i) + ".pic");
        ASSERT_TRUE(in) << "Promo" << i;
        const nlohmann::json frame = nlohmann::json::parse(in);
        if (const std::string a = AnnouncedAnswer(frame); !a.empty()) {
            answer = a;
            EXPECT_EQ(SlotLetters(frame), a) << "Promo" << i << ": the solved slots";
        } else if (const std::string s = SlotLetters(frame); !s.empty()) {
            progress.push_back(s);
        }
    }
    ASSERT_EQ(answer, "EARRING");
    for (const auto& p : progress) EXPECT_EQ(answer.rfind(p, 0), 0u) << p << " is typed towards " << answer;
}

}  // namespace
