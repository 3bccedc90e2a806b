#pragma once
#include <array>
#include <string>
#include <vector>

#include "online/BackendConnectionController.h"
#include "platform/Math.h"
#include "platform/Tween.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class Image;
class InputField;
class Node;
class Text;
class UIPopup;

// The leaderboard (template "LeaderboardMenu"): podium, the top players by total stars and the
// player's own rank. A player without a name first gets the name panel with the avatar chooser;
// confirming signs in, publishes name, avatar and stars, then shows the board. The first visit
// doubles as the leaderboard tutorial (pointing hands).
class LeaderboardMenuController : public UIBaseBox {
public:
    static LeaderboardMenuController* Instance() { return _instance; }
    static void Register();  // "LeaderboardMenuController" and "LeaderboardItemController"

    void Show() override;
    BackendTask<gdbStatusCode> FetchBoard();

    void OnClick_ChangeAvatarButton();
    void OnClick_AvatarImage(int avatarNumber);
    void OnClick_SaveCurrentAvatarButton();
    void OnClick_CancelAvatarSelectionButton();
    void OnUsernameInputFieldValueChanged(const std::string& text);
    void OnUsernameInputFieldOnSelect();
    void OnUsernameInputFieldOnEndEdit();
    void OnClick_UsernameConfirmButton();
    void OnClick_BackButton();
    void OnClick_HomeButton();
    void OnClick_ShopButton();

    // What the player reads when a name is not accepted: another name for a taken or refused
    // one, a later try for anything else.
    static std::string SubmitFailureMessage(gdbStatusCode code);

    bool showingLeaderboard = false;
    const LeaderboardUsersData& Data() const { return _leaderboardUsersData; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SubmitFlow();
    void FillPodium();
    void SubmitFailed(gdbStatusCode code);
    void ActivateNameInput();
    void CloseChooser(bool save);
    void SetSubmitEnabled(bool on);
    std::string AvatarButtonImageName() const;
    void Track(const TweenPtr& t) { _tweens.push_back(t); }
    void StopAnimations();

    LeaderboardUsersData _leaderboardUsersData;
    Node* _usernamePanelGO = nullptr;
    InputField* _InputField = nullptr;
    Button* _submitUsernameButton = nullptr;
    Text* _submitButtonTextTMP = nullptr;
    Color _submitButtonTextEnableColor{1, 1, 1, 1}, _submitButtonTextDisableColor{1, 1, 1, 0.35f};
    Image* _updateAvatarImageButtonImage = nullptr;
    Node* _addAvatarPlusSignImageGO = nullptr;
    Node* _userAvatarPopupGO = nullptr;
    UIPopup* _userAvatarPopup = nullptr;
    Image* _previewAvatarImage = nullptr;
    Node* _chooseAvatarPopupTopPanel = nullptr;
    std::array<Node*, 6> _avatarsImagesRT{};
    Node* _leaderboardPanelGO = nullptr;
    Node* _leaderboardItemParent = nullptr;
    Text* _currentPlayerRankTextTMP = nullptr;
    Text* _currentUsernameTextTMP = nullptr;
    Text* _currentStarsEarnedTextTMP = nullptr;
    Image* _currentPlayerAvatarImage = nullptr;
    Text* _starCounterTextTMP = nullptr;
    std::array<Node*, 3> _podium{};  // first, second, third place
    std::array<Image*, 3> _podiumAvatars{};
    std::array<Text*, 3> _podiumNames{};
    Node* _addAvatarPlusSignHandImageGO = nullptr;
    Node* _usernameInputFieldTMPHandImageGO = nullptr;
    Node* _inputAreaHandImageFirstPos = nullptr;
    Node* _inputAreaHandImageSecondPos = nullptr;
    Node* _submitUsernameButtonHandImageGO = nullptr;
    Node* _avatarButton = nullptr;
    float _rowHeight = 52, _rowSpacing = 2;
    bool _chooserOpen = false;
    std::vector<TweenPtr> _tweens;
    static inline LeaderboardMenuController* _instance = nullptr;
};

}  // namespace lx
