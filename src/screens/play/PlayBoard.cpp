/*
 * Builds the puzzle area for the current level from two inputs, GlobalData::CurrentGameMode and
 * the controller's level key. The mode selects the table that supplies the answer, the hint and
 * the picture, petals or riddle, while the slots come from _play.puzzleAnswer, which has to be set
 * beforehand. Results are stored on the controller behind _play; the board itself keeps nothing
 * between calls. FillPuzzleWithLetters must run before InstantiateUnderscore, because it empties
 * the label list that the latter appends to and counts.
 */
#include "screens/play/PlayBoard.h"

#include <algorithm>

#include "content/IDataReaders.h"
#include "content/LexorraData.h"
#include "content/RiddlesData.h"
#include "content/WordPetalsData.h"
#include "platform/HorizontalLayout.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "screens/play/MainGameButton.h"
#include "screens/play/MainGameController.h"
#include "screens/play/PlayScreenSupport.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"

namespace lx {

using namespace playscreen;

// Looks the answer up in the table of the current mode and returns it in upper case. The switch
// has no default, so a mode without a case leaves the text empty. A new mode needs a case here and
// a matching one in GetPuzzleHint.
std::string PlayBoard::GetPuzzlePhrase() const {
    int key = _play.GetLevelKey();
    std::string s;
    switch (GlobalData::CurrentGameMode) {
        case M::Lexorra:
            s = LexorraData::Instance().GetLexorraPuzzlePhrase(key);
            break;
        case M::Dingbats:
            s = DingbatsData::Instance().GetPuzzlePhrase(key);
            break;
        case M::WordPetals:
            s = WordPetalsData::Instance().GetWordPetalsPuzzlePhrase(key);
            break;
        case M::HardLevelsRewarded:
            s = RewardedHardLevelsData::Instance().GetPuzzlePhrase(key);
            break;
        case M::HardLevelsNonRewarded:
            s = NonRewardedHardLevelsData::Instance().GetPuzzlePhrase(key);
            break;
        case M::ExtremeChallenge:
            s = ExtremechallengeLevelsData::Instance().GetPuzzlePhrase(key);
            break;
        case M::AnimalChallengeSet:
            s = AnimalChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::FruitsAndVeggiesChallengeSet:
            s = FruitsAndVeggiesChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::CarBrandsChallengeSet:
            s = CarBrandsChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::GirlNamesChallengeSet:
            s = GirlNamesChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::FlowerNamesChallengeSet:
            s = FlowerNamesChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::BoyNamesChallengeSet:
            s = BoyNamesChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::DailyChallengeSet:
            s = DailyChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::MoviesChallengeSet:
            s = MoviesChallengeData::Instance().GetPuzzlePhrase(key);
            break;
        case M::RiddlesChallengeSet:
            s = RiddlesChallengeData::Instance().GetPuzzlePhrase(key);
            break;
    }
    return PlayRules::ToUpper(s);
}

// Mirrors GetPuzzlePhrase table for table, but returns the hint as the table gives it; the hint
// button does its own upper-casing before showing it.
std::string PlayBoard::GetPuzzleHint() const {
    int key = _play.GetLevelKey();
    switch (GlobalData::CurrentGameMode) {
        case M::Lexorra:
            return LexorraData::Instance().GetLexorraPuzzleHint(key);
        case M::Dingbats:
            return DingbatsData::Instance().GetPuzzleHint(key);
        case M::WordPetals:
            return WordPetalsData::Instance().GetWordPetalsPuzzleHint(key);
        case M::HardLevelsRewarded:
            return RewardedHardLevelsData::Instance().GetPuzzleHint(key);
        case M::HardLevelsNonRewarded:
            return NonRewardedHardLevelsData::Instance().GetPuzzleHint(key);
        case M::ExtremeChallenge:
            return ExtremechallengeLevelsData::Instance().GetPuzzleHint(key);
        case M::AnimalChallengeSet:
            return AnimalChallengeData::Instance().GetPuzzleHint(key);
        case M::FruitsAndVeggiesChallengeSet:
            return FruitsAndVeggiesChallengeData::Instance().GetPuzzleHint(key);
        case M::CarBrandsChallengeSet:
            return CarBrandsChallengeData::Instance().GetPuzzleHint(key);
        case M::GirlNamesChallengeSet:
            return GirlNamesChallengeData::Instance().GetPuzzleHint(key);
        case M::FlowerNamesChallengeSet:
            return FlowerNamesChallengeData::Instance().GetPuzzleHint(key);
        case M::BoyNamesChallengeSet:
            return BoyNamesChallengeData::Instance().GetPuzzleHint(key);
        case M::DailyChallengeSet:
            return DailyChallengeData::Instance().GetPuzzleHint(key);
        case M::MoviesChallengeSet:
            return MoviesChallengeData::Instance().GetPuzzleHint(key);
        case M::RiddlesChallengeSet:
            return RiddlesChallengeData::Instance().GetPuzzleHint(key);
    }
    return "";
}

// Shows one kind of puzzle and hides the others that could cover it. Lexorra and the modes with a
// picture folder go through showPicture, while petals and riddles switch the picture node off. A
// mode that matches no branch leaves the nodes as they were.
void PlayBoard::LoadPuzzleImage() {
    const M mode = GlobalData::CurrentGameMode;
    const int key = _play.GetLevelKey();
    auto showPicture = [&](const std::string& path) {
        // A failed load is only logged: the picture node is still switched on and the level goes
        // on.
        if (!_play._puzzleImage->SetSprite(path)) LogInfo() << "MainGame: no picture " << path;
        _play._wordPetalsPuzzleImage->SetActive(false);
        _play._puzzleImage->GetNode()->SetActive(true);
    };
    if (mode == M::Lexorra) {
        _play._wordPetalsPuzzleImage->SetActive(false);
        _play._riddlePuzzleTextTMP->GetNode()->SetActive(false);
        showPicture(PlayRules::PictureFolder(mode) + std::to_string(LexorraData::Instance().GetLexorraLevelID(key)));
        std::string type = LexorraData::Instance().GetLexorraLevelType(key);
        // The type is searched for each tag as a substring, so it may hold other text around the
        // tag and still earn the label.
        bool labelled = type.find(GlobalData::LEXORRA_COUNTRY_LEVEL_TYPE) != std::string::npos ||
                        type.find(GlobalData::LEXORRA_MOVIE_LEVEL_TYPE) != std::string::npos ||
                        type.find(GlobalData::LEXORRA_BRAND_LEVEL_TYPE) != std::string::npos;
        _play._levelTypeContainer->SetActive(labelled);
        if (labelled) _play._levelTypeTextTMP->SetText(LexorraData::Instance().GetLexorraRiddleLevelText(key));
    } else if (mode == M::WordPetals) {
        auto petals = WordPetalsData::Instance().GetPetalsText(key);
        // A level with no petals entry falls back to a default Petals, so the six labels are still
        // overwritten instead of keeping the previous level's words.
        WordPetalsData::Petals p = petals.value_or(WordPetalsData::Petals{});
        // The order matters: entry i goes to _petalTexts[i], so the labels must be listed as first
        // A, first B, second A and so on, and there must be at least six.
        const std::string words[6] = {p.firstWordA,  p.firstWordB, p.secondWordA,
                                      p.secondWordB, p.thirdWordA, p.thirdWordB};
        for (int i = 0; i < 6; ++i) _play._petalTexts[i]->SetText(PlayRules::ToUpper(words[i]));
        _play._wordPetalsPuzzleImage->SetActive(true);
        _play._puzzleImage->GetNode()->SetActive(false);
    } else if (mode == M::RiddlesChallengeSet) {
        _play._wordPetalsPuzzleImage->SetActive(false);
        _play._puzzleImage->GetNode()->SetActive(false);
        _play._riddlePuzzleTextTMP->GetNode()->SetActive(true);
        _play._riddlePuzzleTextTMP->SetText(RiddlesData::Instance().GetRiddlesRiddleLevelText(key));
    } else if (!PlayRules::PictureFolder(mode).empty()) {
        // Here the file is named after the level text, whereas Lexorra names it after the level ID
        // from its table.
        showPicture(PlayRules::PictureFolder(mode) + _play.CurrentLevelText());
    }
    // Runs after the branches so that the duplicate takes the sprite just loaded. In petals and
    // riddle modes the picture is not reloaded, so the copy gets whatever sprite it last held.
    if (auto* copy = _play._puzzleImageDuplicate->GetComponent<Image>()) {
        copy->sprite = _play._puzzleImage->sprite;
        // The sprite was assigned as a plain field, so the scene is marked dirty by hand.
        Node::MarkSceneDirty();
    }
}

// Resets what belongs to the previous level, gives each key its index in mainGameButtonsList, and
// works out which keys spell the answer. Those indexes are what the tutorial hand later follows.
void PlayBoard::FillPuzzleWithLetters() {
    _play.buttonAndTextIndexes.clear();
    _play.correctLettersButtonIndex.clear();
    _play._instantiatedTextsAndUnderscores.clear();
    for (size_t i = 0; i < _play.mainGameButtonsList.size(); ++i) _play.mainGameButtonsList[i]->Init(int(i));
    _play.correctLettersButtonIndex = PlayRules::CorrectLettersButtonIndex(_play.puzzleAnswer);
}

// Adds one child per character, but only letters get a label in the list. An answer row of five
// letters and one blank thus makes six children and five labels.
void PlayBoard::FillRow(Node* row, const std::string& text) {
    for (char c : text) {
        if (PlayRules::IsBlank(c)) {
            Layout::Instantiate("AnswerBlank", row);
            continue;
        }
        Node* slot = Layout::Instantiate("AnswerSlot", row);
        auto* label = Bind<Text>(slot, "Letter");
        label->SetText("");
        // Each label starts fully transparent, so only the empty slot shows at first.
        label->SetColor(WithAlpha(_play.normalAnswerColor, 0));
        if (Node* tick = slot->FindDeep("Tick")) tick->SetActive(false);
        // Appended in reading order, first row before second, so a label's position in the list is
        // the position of its letter with blanks left out.
        _play._instantiatedTextsAndUnderscores.push_back(label);
    }
}

// Splits the answer into rows, fills them, shrinks them to fit, then names the slots. FillRow only
// adds children and nothing here removes old ones, so both rows must be empty on entry.
void PlayBoard::InstantiateUnderscore() {
    for (Node* row : {_play._rowFirst, _play._rowSecond})
        if (auto* h = row->GetComponent<HorizontalLayout>()) h->frozen = false;
    auto rows = PlayRules::SplitRows(_play.puzzleAnswer, _play._maxLettersPerRow);
    // Switching off an unused second row also keeps it out of the width measurement below.
    _play._rowSecond->SetActive(rows.twoRows);
    FillRow(_play._rowFirst, rows.first);
    if (rows.twoRows) FillRow(_play._rowSecond, rows.second);
    // Long rows shrink (slots, spacers, gaps and letters alike) so the widest row fits its
    // rect, which keeps a margin to the screen's edges; the layout then centres every row.
    float widest = 0;
    for (Node* row : {_play._rowFirst, _play._rowSecond}) {
        // An empty row is skipped as well, since its gap count would come out as -1.
        if (!row->ActiveSelf() || row->ChildCount() == 0) continue;
        float w = _play._rowSpacing * float(row->ChildCount() - 1);
        for (auto& child : row->Children()) w += child->sizeDelta.x;
        widest = std::max(widest, w);
    }
    const float room = _play._rowFirst->sizeDelta.x;
    // The scale never exceeds 1, so short rows keep their size. For example, ten children 90 wide
    // with gaps of 10 need 990; in a room of 792 the scale is 0.8, giving slots of 72 and gaps of
    // 8, which add up to 792. The first row's width is the limit for both rows.
    const float s = widest > room ? room / widest : 1.f;
    for (Node* row : {_play._rowFirst, _play._rowSecond}) {
        // Spacing is set even when nothing shrinks, and from the stored _rowSpacing, so a narrowed
        // gap from an earlier level does not carry over.
        if (auto* h = row->GetComponent<HorizontalLayout>()) h->spacing = _play._rowSpacing * s;
        if (s < 1.f)
            for (auto& child : row->Children()) {
                // Both rows use the same scale, so letters stay equal in size even if only one row
                // was too wide.
                child->sizeDelta = child->sizeDelta * s;
                if (auto* label = child->GetComponentInChildren<Text>(true)) label->fontSize *= s;
            }
    }
    // A single row sits in the middle of the answer area, two rows fill it.
    float shift = rows.twoRows ? 0.f : (_play._rowFirstY - _play._rowSecondY) * 0.5f;
    // Worked out from the stored heights, so repeated levels do not drift. With rows at 60 and
    // -60, a single row is shifted by 60 and lands at 0.
    _play._rowFirst->anchoredPosition.y = _play._rowFirstY - shift;
    int n = 0;
    for (Text* label : _play._instantiatedTextsAndUnderscores) {
        ++n;
        // Numbers start at 1 and run on across both rows, counting letters only.
        label->GetNode()->SetName("SlotLetter_" + std::to_string(n));
        label->GetNode()->Parent()->SetName("Slot_" + std::to_string(n));
        // Up to this point the tick carries its template name "Tick", which FillRow also searches
        // for; after this it is found only under its numbered name.
        if (Node* tick = label->GetNode()->Parent()->FindDeep("Tick")) tick->SetName("SlotTick_" + std::to_string(n));
    }
    // One key press is allowed per letter slot. Blanks have no label and do not count, and a
    // leftover label from an earlier level would raise this limit.
    GlobalData::MaxNumberOfKeyboardClicksAllowed = int(_play._instantiatedTextsAndUnderscores.size());
}
// The name must match a header list entry exactly. The result both picks the header and is kept in
// isListedHardLevel.
void PlayBoard::CheckIfHardLevelExist(const std::string& levelName) {
    bool state = std::find(_play.hardLevelHeaderList.begin(), _play.hardLevelHeaderList.end(), levelName) !=
                 _play.hardLevelHeaderList.end();
    ChangeStateOfHardLevelHeader(state);
    _play.isListedHardLevel = state;
}

// The hard-level header and the plain title take turns: exactly one of the two is switched on.
void PlayBoard::ChangeStateOfHardLevelHeader(bool state) {
    _play.hardLevelHeaderObject->SetActive(state);
    _play._levelText->GetNode()->SetActive(!state);
}

// Starts by bringing back the plain title, so CheckIfHardLevelExist has to run after this for a
// listed level to end up with its hard header.
void PlayBoard::SetLevelText() {
    ChangeStateOfHardLevelHeader(false);
    const M mode = GlobalData::CurrentGameMode;
    std::string number = _play.CurrentLevelText();
    _play._levelText->SetText(PlayRules::TitlePrefix(mode) + number);
    // Filled in for every Lexorra level, even while the header is hidden, so the number is already
    // right if the header is switched on.
    if (mode == M::Lexorra) _play._hardLevelNumberText->SetText("LEVEL " + number);
    GlobalData::currentLevelNumber = GlobalData::ParseIntLenient(number);
}

}  // namespace lx
