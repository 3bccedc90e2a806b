/*
 * Declares a five-column riddle reader that holds its own map, separate from the one
 * RiddlesChallengeData fills from the same path. Instance() loads it on first use; ParseText can
 * also fill it directly from text.
 */
#pragma once
#include <string>
#include <unordered_map>

#include "content/LevelTable.h"

namespace lx {

enum class RiddlesTableColumns : int { level_no = 0, answer = 1, hint = 2, level_end = 3, riddle_text = 4 };

// Second reader of "Data/Riddles": keeps the riddle text shown instead of a picture.
class RiddlesData {
public:
    // ParseText builds this by position, so reordering the strings would swap fields without a
    // compile error. levelId repeats the map key, so GetRiddlesLevelID returns the key it was
    // asked for whenever the row exists.
    struct Record { std::string answer, hint, levelEnd, riddleText; int levelId = 0; };
    static constexpr const char* kPath = "Data/Riddles";
    static RiddlesData& Instance();

    void InitData(const std::string& fileName);
    void ParseText(const std::string& text, const std::string& fileName);  // throws ContentError
    std::vector<std::string> GetColumnValues(const std::string& line) const { return LevelTable::GetColumnValues(line); }

    std::string GetRiddlesPuzzlePhrase(int levelKey) const;
    std::string GetRiddlesPuzzleHint(int levelKey) const;
    std::string GetRiddlesLevelEndText(int levelKey) const;
    std::string GetRiddlesRiddleLevelText(int levelKey) const;
    int GetRiddlesLevelID(int levelKey) const;  // the row's level_no, -1 when absent
    const std::unordered_map<int, Record>& RiddlesLevelData() const { return _levels; }

private:
    const Record* Find(int key) const;
    std::unordered_map<int, Record> _levels;
};

}  // namespace lx
