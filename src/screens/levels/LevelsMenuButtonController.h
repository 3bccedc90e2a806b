#pragma once
#include "platform/Component.h"

namespace lx {

class Button;
class Image;
class Node;
class Text;

// One cell of the levels list (template "LevelsMenuButton"): the level it stands for is a
// layout value; it draws itself as passed, skipped, furthest or locked every time it becomes
// active, and a tap on a reached level opens it.
class LevelsMenuButtonController : public Component {
public:
    static void Register();  // the "LevelsMenuButtonController" component type

    int _level_count = 1;
    int playerLevel = 0;  // the mode's highest level, read when the cell is drawn

    void Init();
    void SetPlayerLevelForCurrentButton();
    void OnClick_LevelMenuButtonClicked();
    void SetPlayerCurrentLevelToSelectedLevel();

    // What the cell shows now, for tests.
    enum class State { Passed, Skipped, Current, Locked };
    State CurrentState() const { return _state; }

    void Awake() override;
    void OnEnable() override { Init(); }

private:
    bool IsSkipped() const;
    Image* _backgroundImage = nullptr;
    Node* _checkMarkImage = nullptr;
    Text* _levelText = nullptr;
    Button* _button = nullptr;
    State _state = State::Locked;
};

}  // namespace lx
