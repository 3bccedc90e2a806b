/*
 * Reads the ten-column petal table into a map keyed by level_no: three texts and six petal words
 * for each level. InitData fills the map through ParseText, and the getters read it through Find,
 * so their results reflect the last parse.
 */
#include "content/WordPetalsData.h"

namespace lx {

WordPetalsData& WordPetalsData::Instance() { return LevelTable::LazyInstance<WordPetalsData>(); }

void WordPetalsData::InitData(const std::string& fileName) {
    LevelTable::LoadOrLog(fileName, [&](const std::string& text) { ParseText(text, fileName); }, [&] { _levels.clear(); });
}

void WordPetalsData::ParseText(const std::string& text, const std::string& fileName) {
    using C = WordPetalsDataTableColumns;
    _levels.clear();
    auto rows = LevelTable::DataRows(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto c = GetColumnValues(rows[i]);
        LevelTable::RequireColumns(fileName, i, c, 10);
        int key = LevelTable::ParseInt(c[int(C::level_no)]);
        if (_levels.count(key)) LevelTable::Fail(fileName, i, "duplicate level_no " + std::to_string(key));
        // Both brace levels fill members by position: three texts, then the six words as A and B
        // of each pair. The order must match Record and Petals, since all the members are strings
        // and a swap would still compile.
        Record r{c[int(C::answer)], c[int(C::hint)], c[int(C::level_end)],
                 {c[int(C::first_word_A)], c[int(C::first_word_B)], c[int(C::second_word_A)], c[int(C::second_word_B)],
                  c[int(C::third_word_A)], c[int(C::third_word_B)]}};
        _levels[key] = std::move(r);
    }
}

const WordPetalsData::Record* WordPetalsData::Find(int key) const {
    auto it = _levels.find(key);
    return it == _levels.end() ? nullptr : &it->second;
}

std::string WordPetalsData::GetWordPetalsPuzzlePhrase(int k) const { auto* r = Find(k); return r ? r->answer : ""; }
std::string WordPetalsData::GetWordPetalsPuzzleHint(int k) const { auto* r = Find(k); return r ? r->hint : ""; }
std::string WordPetalsData::GetWordPetalsLevelEndText(int k) const { auto* r = Find(k); return r ? r->levelEnd : ""; }
std::optional<WordPetalsData::Petals> WordPetalsData::GetPetalsText(int k) const {
    auto* r = Find(k);
    // An empty optional marks an unknown level, which six empty strings could not tell apart from
    // a row with empty words.
    if (!r) return std::nullopt;
    return r->petals;
}

}  // namespace lx
