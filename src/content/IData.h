#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "content/LevelTable.h"

namespace lx {

enum class FilesColumns : int { level_no = 0, answer = 1, hint = 2, level_end = 3 };

// Base of the four-column level readers (level_no, answer, hint, level_end).
class IData {
public:
    struct Record { std::string answer, hint, levelEnd; };
    virtual ~IData() = default;

    // Reads the table resource; a content error is logged and leaves the table empty.
    void InitData(const std::string& fileName);
    // Parses table text; throws ContentError naming file and line.
    void ParseText(const std::string& text, const std::string& fileName);
    std::vector<std::string> GetColumnValues(const std::string& lineToSplit) const {
        return LevelTable::GetColumnValues(lineToSplit);
    }
    std::string GetPuzzlePhrase(int levelKey) const;
    std::string GetPuzzleHint(int levelKey) const;
    std::string GetLevelEndText(int levelKey) const;
    const std::unordered_map<int, Record>& FileData() const { return fileData; }

protected:
    std::unordered_map<int, Record> fileData;
};

}  // namespace lx
