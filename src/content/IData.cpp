/*
 * Loads a four-column level table into a hash map keyed by level_no and answers lookups from it.
 * InitData passes the resource's text to ParseText, which refills the map from scratch, and the
 * getters read whatever the last parse left. A key that is not in the map gives an empty string.
 */
#include "content/IData.h"

namespace lx {

void IData::InitData(const std::string& fileName) {
    LevelTable::LoadOrLog(fileName, [&](const std::string& text) { ParseText(text, fileName); }, [&] { fileData.clear(); });
}

void IData::ParseText(const std::string& text, const std::string& fileName) {
    fileData.clear();
    std::vector<std::string> rows = LevelTable::DataRows(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto cols = GetColumnValues(rows[i]);
        LevelTable::RequireColumns(fileName, i, cols, 4);
        int key = LevelTable::ParseInt(cols[int(FilesColumns::level_no)]);
        // ParseInt gives 0 for text that is not a number, so a second unreadable level_no stops
        // the parse here as a duplicate of key 0.
        if (fileData.count(key)) LevelTable::Fail(fileName, i, "duplicate level_no " + std::to_string(key));
        fileData[key] = {cols[int(FilesColumns::answer)], cols[int(FilesColumns::hint)], cols[int(FilesColumns::level_end)]};
    }
}

std::string IData::GetPuzzlePhrase(int levelKey) const {
    auto it = fileData.find(levelKey);
    return it == fileData.end() ? "" : it->second.answer;
}
std::string IData::GetPuzzleHint(int levelKey) const {
    auto it = fileData.find(levelKey);
    return it == fileData.end() ? "" : it->second.hint;
}
std::string IData::GetLevelEndText(int levelKey) const {
    auto it = fileData.find(levelKey);
    return it == fileData.end() ? "" : it->second.levelEnd;
}

}  // namespace lx
