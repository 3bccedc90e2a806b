/*
 * Keeps the closing texts of the challenge sets in a map that ParseText refills from a two-column
 * table, dropping the earlier contents first.
 */
#include "content/ChallengeEndData.h"

namespace lx {

ChallengeEndData& ChallengeEndData::Instance() { return LevelTable::LazyInstance<ChallengeEndData>(); }

void ChallengeEndData::InitData(const std::string& fileName) {
    LevelTable::LoadOrLog(fileName, [&](const std::string& text) { ParseText(text, fileName); }, [&] { _texts.clear(); });
}

void ChallengeEndData::ParseText(const std::string& text, const std::string& fileName) {
    _texts.clear();
    auto rows = LevelTable::DataRows(text);
    for (size_t i = 0; i < rows.size(); ++i) {
        auto c = GetColumnValues(rows[i]);
        LevelTable::RequireColumns(fileName, i, c, 2);
        const std::string& key = c[int(ChallengeEndTableColumns::challenge_set_name)];
        // Checked before the assignment below, which would silently replace the earlier text.
        if (_texts.count(key)) LevelTable::Fail(fileName, i, "duplicate challenge_set_name " + key);
        _texts[key] = c[int(ChallengeEndTableColumns::challenge_end_text)];
    }
}

std::string ChallengeEndData::GetChallengeEndText(const std::string& challengeKey) const {
    auto it = _texts.find(challengeKey);
    // An unknown key gives an empty string, which ContentValidator reports as a missing closing
    // text.
    return it == _texts.end() ? "" : it->second;
}

}  // namespace lx
