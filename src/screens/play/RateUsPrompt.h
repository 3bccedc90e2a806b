#pragma once

namespace lx {

class MainGameController;
class Node;

// The rate-us panel the play screen shows in place of a level at the remote thresholds: the
// stars, the submission and the store's review for a high rating.
class RateUsPrompt {
public:
    explicit RateUsPrompt(MainGameController& play) : _play(play) {}

    void DecideRateUs();
    void ShowRateUs(int form);
    void OnClick_RateusStarButton(int k);
    void OnClick_RateusSubmitButton();

private:
    MainGameController& _play;
};

}  // namespace lx
