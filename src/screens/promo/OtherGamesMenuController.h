#pragma once
#include <string>
#include <vector>

#include "ui/UIBaseBox.h"

namespace lx {

class Text;

// Our other games: a fixed row of six (five of ours, one partner's) with a play-now button each
// to its store page. The six come from the configuration ("otherGames": tag, name, icon, link).
class OtherGamesMenuController : public UIBaseBox {
public:
    struct Game { std::string tag, name, icon, link; };
    static constexpr int GameCount = 6;

    static void Register();
    static OtherGamesMenuController* Instance() { return _instance; }
    static std::vector<Game> ConfiguredGames();

    void Show() override;
    void OnClick_BackButton();
    void OnClick_ShopButton();
    void OnClick_PlayNow(int index);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    Text* _bulbCounterText = nullptr;
    std::vector<Game> _games;
    static inline OtherGamesMenuController* _instance = nullptr;
};

}  // namespace lx
