/*
 * Reads the seven-column main table into a map keyed by level_no and serves single fields from it.
 * Instance() loads the table once through InitData, whose ParseText replaces the whole map. The
 * getters go through Find and return copies, with an empty string or -1 for a key that is not
 * there.
 */
#include "content/LexorraData.h"

namespace lx {

LexorraData& LexorraData::Instance() { return LevelTable::LazyInstance<LexorraData>(); }

void LexorraData::InitData(const std::string& fileName) {
    LevelTable::LoadOrLog(fileName, [&](const std::string& text) { ParseText(text, fileName); }, [&] { _levels.clear(); });
}

void LexorraData::ParseText(const std::string& text, const std::string& fileName) {
    _levels.clear();
    auto rows = LevelTable::DataRows(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto c = GetColumnValues(rows[i]);
        LevelTable::RequireColumns(fileName, i, c, 7);
        int key = LevelTable::ParseInt(c[int(LexorraTableColumns::level_no)]);
        if (_levels.count(key)) LevelTable::Fail(fileName, i, "duplicate level_no " + std::to_string(key));
        Record r;
        r.levelType = c[int(LexorraTableColumns::level_type)];
        r.levelId = LevelTable::ParseInt(c[int(LexorraTableColumns::level_id)]);
        r.answer = c[int(LexorraTableColumns::answer)];
        r.hint = c[int(LexorraTableColumns::hint)];
        r.levelEnd = c[int(LexorraTableColumns::level_end)];
        r.riddleText = c[int(LexorraTableColumns::riddle_text)];
        // An empty column becomes one blank, so a loaded level never returns the empty string that
        // GetLexorraRiddleLevelText gives for an absent key.
        if (r.riddleText.empty() || r.riddleText == " ") r.riddleText = " ";
        _levels[key] = std::move(r);
    }
}

const LexorraData::Record* LexorraData::Find(int key) const {
    auto it = _levels.find(key);
    return it == _levels.end() ? nullptr : &it->second;
}

std::string LexorraData::GetLexorraPuzzlePhrase(int k) const { auto* r = Find(k); return r ? r->answer : ""; }
std::string LexorraData::GetLexorraPuzzleHint(int k) const { auto* r = Find(k); return r ? r->hint : ""; }
std::string LexorraData::GetLexorraLevelEndText(int k) const { auto* r = Find(k); return r ? r->levelEnd : ""; }
std::string LexorraData::GetLexorraLevelType(int k) const { auto* r = Find(k); return r ? r->levelType : ""; }
std::string LexorraData::GetLexorraRiddleLevelText(int k) const { auto* r = Find(k); return r ? r->riddleText : ""; }
// An unreadable level_id is stored as 0 by ParseInt, so -1 comes either from an absent key or from
// a level_id of -1 in the table.
int LexorraData::GetLexorraLevelID(int k) const { auto* r = Find(k); return r ? r->levelId : -1; }

}  // namespace lx
