/*
 * Fills one leaderboard row: the component finds its three texts and its avatar image by node
 * name, and Init writes one player's values into them.
 */
#include "screens/leaderboard/LeaderboardItemController.h"

#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Text.h"

namespace lx {

void LeaderboardItemController::Register() {
    ComponentRegistry::Register("LeaderboardItemController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        // The type is the one key this component accepts in a layout; any other is left for
        // RejectUnknown.
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<LeaderboardItemController>();
    });
}

void LeaderboardItemController::Awake() {
    Node* root = GetNode();
    _playerRankTextTMP = Bind<Text>(root, "_playerRankTextTMP");
    _usernameTextTMP = Bind<Text>(root, "_usernameTextTMP");
    _starsEarnedTextTMP = Bind<Text>(root, "_starsEarnedTextTMP");
    _avatarImage = Bind<Image>(root, "_avatarImage");
}

void LeaderboardItemController::Init(int rank, const std::string& username, int starsEarned,
                                     const std::string& avatarName) {
    // The rank text stands for all four pointers, since Awake binds them together.
    if (!_playerRankTextTMP) Awake();  // rows are filled right after they are made
    _playerRankTextTMP->SetText(std::to_string(rank) + ".");
    _usernameTextTMP->SetText(username);
    _starsEarnedTextTMP->SetText("x" + std::to_string(starsEarned));
    // The avatar name is a bare sprite name such as "avatar_6"; the folder is added here.
    _avatarImage->SetSprite("Sprites/LeaderboardAvatars/Items/" + avatarName);
}

}  // namespace lx
