/*
 * Declares the component behind one leaderboard row, made per record and filled through a single
 * Init call.
 */
#pragma once
#include <string>

#include "platform/Component.h"

namespace lx {

class Image;
class Text;

// One row of the leaderboard (template "LeaderboardItem").
class LeaderboardItemController : public Component {
public:
    static void Register();
    void Init(int rank, const std::string& username, int starsEarned, const std::string& avatarName);
    void Awake() override;

private:
    // These pointers are null until Awake binds them; Init tests the first to see whether that has
    // happened.
    Text* _playerRankTextTMP = nullptr;
    Text* _usernameTextTMP = nullptr;
    Text* _starsEarnedTextTMP = nullptr;
    Image* _avatarImage = nullptr;
};

}  // namespace lx
