/*
 * Reads the riddle table into a map keyed by level_no, including the fifth column that the IData
 * readers ignore. InitData fills the map through ParseText, and the getters look a key up with
 * Find and fall back to an empty string or -1.
 */
#include "content/RiddlesData.h"

namespace lx {

RiddlesData& RiddlesData::Instance() { return LevelTable::LazyInstance<RiddlesData>(); }

void RiddlesData::InitData(const std::string& fileName) {
    LevelTable::LoadOrLog(fileName, [&](const std::string& text) { ParseText(text, fileName); }, [&] { _levels.clear(); });
}

void RiddlesData::ParseText(const std::string& text, const std::string& fileName) {
    _levels.clear();
    auto rows = LevelTable::DataRows(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto c = GetColumnValues(rows[i]);
        // In a quoted row empty columns vanish, so 4,"A",,end,text splits into four columns and
        // fails here. One such row makes InitData drop the whole table.
        LevelTable::RequireColumns(fileName, i, c, 5);
        int key = LevelTable::ParseInt(c[int(RiddlesTableColumns::level_no)]);
        if (_levels.count(key)) LevelTable::Fail(fileName, i, "duplicate level_no " + std::to_string(key));
        // The braces fill Record by position, so this order must follow the order of its members.
        _levels[key] = {c[int(RiddlesTableColumns::answer)], c[int(RiddlesTableColumns::hint)],
                        c[int(RiddlesTableColumns::level_end)], c[int(RiddlesTableColumns::riddle_text)], key};
    }
}

const RiddlesData::Record* RiddlesData::Find(int key) const {
    auto it = _levels.find(key);
    return it == _levels.end() ? nullptr : &it->second;
}

std::string RiddlesData::GetRiddlesPuzzlePhrase(int k) const { auto* r = Find(k); return r ? r->answer : ""; }
std::string RiddlesData::GetRiddlesPuzzleHint(int k) const { auto* r = Find(k); return r ? r->hint : ""; }
std::string RiddlesData::GetRiddlesLevelEndText(int k) const { auto* r = Find(k); return r ? r->levelEnd : ""; }
std::string RiddlesData::GetRiddlesRiddleLevelText(int k) const { auto* r = Find(k); return r ? r->riddleText : ""; }
int RiddlesData::GetRiddlesLevelID(int k) const { auto* r = Find(k); return r ? r->levelId : -1; }

}  // namespace lx
