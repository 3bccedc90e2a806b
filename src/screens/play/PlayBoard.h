#pragma once
#include <string>

namespace lx {

class MainGameController;
class Node;

// The play screen's board for the current level: the puzzle's answer and hint from the mode's
// table, the picture (or petals, or riddle), one slot per letter in one or two rows, and the title
// or the hard-level header above it.
class PlayBoard {
public:
    explicit PlayBoard(MainGameController& play) : _play(play) {}

    std::string GetPuzzlePhrase() const;
    std::string GetPuzzleHint() const;
    void LoadPuzzleImage();
    void FillPuzzleWithLetters();
    void FillRow(Node* row, const std::string& text);
    void InstantiateUnderscore();
    void CheckIfHardLevelExist(const std::string& levelName);
    void ChangeStateOfHardLevelHeader(bool state);
    void SetLevelText();

private:
    MainGameController& _play;
};

}  // namespace lx
