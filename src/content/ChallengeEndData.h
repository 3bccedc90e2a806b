#pragma once
#include <string>
#include <unordered_map>

#include "content/LevelTable.h"

namespace lx {

enum class ChallengeEndTableColumns : int { challenge_set_name = 0, challenge_end_text = 1 };

// Closing texts of the challenge sets, keyed by the set's member name ("MoviesNames", …).
class ChallengeEndData {
public:
    static constexpr const char* kPath = "Data/ChallengeEndTexts";
    static ChallengeEndData& Instance();

    void InitData(const std::string& fileName);
    void ParseText(const std::string& text, const std::string& fileName);  // throws ContentError
    std::vector<std::string> GetColumnValues(const std::string& line) const { return LevelTable::GetColumnValues(line); }
    std::string GetChallengeEndText(const std::string& challengeKey) const;
    const std::unordered_map<std::string, std::string>& Texts() const { return _texts; }

private:
    std::unordered_map<std::string, std::string> _texts;
};

}  // namespace lx
