/*
 * Declares the petal table's columns, its nested record and the reader that maps level_no to that
 * record. The reader is loaded on first Instance() call or filled directly by ParseText.
 */
#pragma once
#include <optional>
#include <string>
#include <unordered_map>

#include "content/LevelTable.h"

namespace lx {

// These are zero-based positions in the split row; the last is 9, so ParseText requires 10
// columns. The first four match the layout in FilesColumns.
enum class WordPetalsDataTableColumns : int {
    level_no = 0, answer = 1, hint = 2, level_end = 3,
    first_word_A = 4, first_word_B = 5, second_word_A = 6, second_word_B = 7, third_word_A = 8, third_word_B = 9
};

// The Word Petals table: each level's answer joins three pairs of petal words.
class WordPetalsData {
public:
    struct Petals { std::string firstWordA, firstWordB, secondWordA, secondWordB, thirdWordA, thirdWordB; };
    struct Record { std::string answer, hint, levelEnd; Petals petals; };
    static constexpr const char* kPath = "Data/WordPetals";
    static WordPetalsData& Instance();

    void InitData(const std::string& fileName);
    void ParseText(const std::string& text, const std::string& fileName);  // throws ContentError
    std::vector<std::string> GetColumnValues(const std::string& line) const { return LevelTable::GetColumnValues(line); }

    std::string GetWordPetalsPuzzlePhrase(int levelKey) const;
    std::string GetWordPetalsPuzzleHint(int levelKey) const;
    std::string GetWordPetalsLevelEndText(int levelKey) const;
    // Returns a copy of the words, so the result stays usable after the table is parsed again.
    std::optional<Petals> GetPetalsText(int levelKey) const;
    const std::unordered_map<int, Record>& WordPetalsLevelData() const { return _levels; }

private:
    const Record* Find(int key) const;
    std::unordered_map<int, Record> _levels;
};

}  // namespace lx
