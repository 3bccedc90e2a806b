/*
 * Declares the main table's column layout, its record and a reader that is filled by InitData or
 * ParseText and then queried by level_no.
 */
#pragma once
#include <string>
#include <unordered_map>

#include "content/LevelTable.h"

namespace lx {

// The values are column positions in the split row. The highest is 6, which is why ParseText
// requires 7 columns; a new last column means raising both.
enum class LexorraTableColumns : int {
    level_type = 0, level_id = 1, level_no = 2, answer = 3, hint = 4, level_end = 5, riddle_text = 6
};

// The main mode's table ("Data/puzzles_data"), keyed by level_no.
class LexorraData {
public:
    struct Record { std::string answer, hint, levelEnd, levelType, riddleText; int levelId = 0; };
    static constexpr const char* kPath = "Data/puzzles_data";
    static LexorraData& Instance();

    void InitData(const std::string& fileName);
    void ParseText(const std::string& text, const std::string& fileName);  // throws ContentError
    std::vector<std::string> GetColumnValues(const std::string& line) const { return LevelTable::GetColumnValues(line); }

    std::string GetLexorraPuzzlePhrase(int levelKey) const;
    std::string GetLexorraPuzzleHint(int levelKey) const;
    std::string GetLexorraLevelEndText(int levelKey) const;
    std::string GetLexorraLevelType(int levelKey) const;
    std::string GetLexorraRiddleLevelText(int levelKey) const;
    int GetLexorraLevelID(int levelKey) const;  // -1 when absent
    const std::unordered_map<int, Record>& Levels() const { return _levels; }

private:
    // The pointer refers into _levels, so it must not be kept across another InitData or
    // ParseText, which clear the map.
    const Record* Find(int key) const;
    std::unordered_map<int, Record> _levels;
};

}  // namespace lx
