/*
 * Runs the leaderboard screen, which shows either a panel for choosing a name and avatar or the
 * board itself. Show decides by the stored username: a blank one leads to the name panel,
 * otherwise the records are fetched first and the screen appears afterwards. Confirming a name
 * signs in, stores the name, publishes it and fetches the board, each step starting in the
 * callback of the one before. Until the tutorial flag is set, hand animations guide the player and
 * the on-screen navigation buttons do not leave. Backend callbacks check the node's life token,
 * because the screen can be destroyed while a request runs.
 */
#include "screens/leaderboard/LeaderboardMenuController.h"

#include <algorithm>
#include <cctype>

#include "flows/PlayServices.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/InputField.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Random.h"
#include "platform/Sequence.h"
#include "platform/Text.h"
#include "platform/TweenShortcuts.h"
#include "screens/leaderboard/LeaderboardItemController.h"
#include "screens/leaderboard/UsernameRules.h"
#include "state/GlobalData.h"
#include "ui/GameScreen.h"
#include "ui/GeneralPopupController.h"
#include "ui/LoadingScreenController.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "ui/UIPopup.h"

namespace lx {

namespace {
constexpr const char* kTemplate = "LeaderboardMenu";
constexpr const char* kAvatarPath = "Sprites/LeaderboardAvatars/";

// An empty string counts as blank too, since all_of is true for an empty range. Taking the bytes
// as unsigned char keeps isspace defined for values above 127, as found in UTF-8 text.
bool Blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Cuts the folders off a sprite path: "Sprites/LeaderboardAvatars/avatar_3" gives "avatar_3". A
// path without a slash comes back whole.
std::string ImageName(const Image* image) {
    const std::string& path = image->spritePath;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void ShowLoading() {
    if (UIManager* ui = UIManager::Instance()) ui->InstantiateUIObject(GameScreen::LoadingScreen, false);
    if (auto* loading = LoadingScreenController::Instance()) loading->Show();
}

void ClearLoading() {
    if (auto* loading = LoadingScreenController::Instance()) loading->Clear();
}
}  // namespace

void LeaderboardMenuController::Register() {
    ComponentRegistry::Register("LeaderboardMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<LeaderboardMenuController>();
    });
    // The row component is registered along with the screen, because FetchBoard asks each new row
    // for it.
    LeaderboardItemController::Register();
}

void LeaderboardMenuController::Awake() {
    // A newer screen replaces an older one: the old node is destroyed and the instance pointer
    // moves on to this one.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    const LayoutValues& values = Layout::Values(kTemplate);
    _submitButtonTextEnableColor = values.ColorValue("_submitButtonTextEnableColor");
    _submitButtonTextDisableColor = values.ColorValue("_submitButtonTextDisableColor");
    _rowHeight = values.Float("RowHeight", _rowHeight);
    _rowSpacing = values.Float("RowSpacing", _rowSpacing);

    _usernamePanelGO = Bind<Node>(root, "_usernamePanelGO");
    _InputField = Bind<InputField>(root, "_InputField");
    _submitUsernameButton = Bind<Button>(root, "UsernameConfirmButton");
    _submitButtonTextTMP = Bind<Text>(root, "_submitButtonTextTMP");
    _updateAvatarImageButtonImage = Bind<Image>(root, "_updateAvatarImageButtonImage");
    _addAvatarPlusSignImageGO = Bind<Node>(root, "_addAvatarPlusSignImageGO");
    _userAvatarPopupGO = Bind<Node>(root, "_userAvatarPopupGO");
    // The same node is bound twice, as a plain node to switch it on and off and as a popup to play
    // its opening and closing.
    _userAvatarPopup = Bind<UIPopup>(root, "_userAvatarPopupGO");
    _previewAvatarImage = Bind<Image>(root, "_previewAvatarImage");
    _chooseAvatarPopupTopPanel = Bind<Node>(root, "_chooseAvatarPopupTopPanel");
    // Node names count from 1 and the array from 0, so AvatarImage_1 sits in slot 0.
    for (int i = 0; i < 6; ++i) _avatarsImagesRT[i] = Bind<Node>(root, "AvatarImage_" + std::to_string(i + 1));
    _leaderboardPanelGO = Bind<Node>(root, "_leaderboardPanelGO");
    _leaderboardItemParent = Bind<Node>(root, "_leaderboardItemParent");
    _currentPlayerRankTextTMP = Bind<Text>(root, "_currentPlayerRankTextTMP");
    _currentUsernameTextTMP = Bind<Text>(root, "_currentUsernameTextTMP");
    _currentStarsEarnedTextTMP = Bind<Text>(root, "_currentStarsEarnedTextTMP");
    _currentPlayerAvatarImage = Bind<Image>(root, "_currentPlayerAvatarImage");
    _starCounterTextTMP = Bind<Text>(root, "_starCounterTextTMP");
    _podium = {Bind<Node>(root, "_podiumFirstPlaceImage"), Bind<Node>(root, "_podiumSecondPlaceImage"),
               Bind<Node>(root, "_podiumThirdPlaceImage")};
    static constexpr const char* kPlaces[3] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
        // For i = 0 this gives "_podiumFirstPlace", which the two lines below extend to the avatar
        // and name nodes of that place.
        const std::string place = std::string("_podium") + kPlaces[i] + "Place";
        _podiumAvatars[size_t(i)] = Bind<Image>(root, place + "AvatarImage");
        _podiumNames[size_t(i)] = Bind<Text>(root, place + "UsernameTextTMP");
    }
    _addAvatarPlusSignHandImageGO = Bind<Node>(root, "_addAvatarPlusSignHandImageGO");
    _usernameInputFieldTMPHandImageGO = Bind<Node>(root, "_usernameInputFieldTMPHandImageGO");
    _inputAreaHandImageFirstPos = Bind<Node>(root, "_inputAreaHandImageFirstPos");
    _inputAreaHandImageSecondPos = Bind<Node>(root, "_inputAreaHandImageSecondPos");
    _submitUsernameButtonHandImageGO = Bind<Node>(root, "_submitUsernameButtonHandImageGO");
    _avatarButton = Bind<Node>(root, "ChangeAvatarButton");

    auto on = [&](const char* name, void (LeaderboardMenuController::*fn)()) { return BindClick(root, name, this, fn); };
    on("ChangeAvatarButton", &LeaderboardMenuController::OnClick_ChangeAvatarButton);
    on("SaveCurrentAvatarButton", &LeaderboardMenuController::OnClick_SaveCurrentAvatarButton);
    on("CancelAvatarSelectionButton", &LeaderboardMenuController::OnClick_CancelAvatarSelectionButton);
    on("UsernameConfirmButton", &LeaderboardMenuController::OnClick_UsernameConfirmButton);
    on("BackButton", &LeaderboardMenuController::OnClick_BackButton);
    on("HomeButton", &LeaderboardMenuController::OnClick_HomeButton);
    on("ShopButton", &LeaderboardMenuController::OnClick_ShopButton);
    // The index is captured by value, so each listener keeps its own. Slot 0 reports avatar 1, the
    // number used in the sprite name "avatar_1".
    for (int i = 0; i < 6; ++i)
        _avatarsImagesRT[i]->GetComponent<Button>()->onClick.AddListener([this, i] { OnClick_AvatarImage(i + 1); });
    _InputField->onValueChanged.AddListener([this](const std::string& t) { OnUsernameInputFieldValueChanged(t); });
    _InputField->onSelect.AddListener([this](const std::string&) { OnUsernameInputFieldOnSelect(); });
    _InputField->onEndEdit.AddListener([this](const std::string&) { OnUsernameInputFieldOnEndEdit(); });
    _userAvatarPopupGO->SetActive(false);
    // The pictures start at scale zero, ready for the pop-up animation that runs when the chooser
    // opens.
    for (Node* a : _avatarsImagesRT) a->localScale = {0, 0};
}

void LeaderboardMenuController::OnDestroy() {
    // An older screen may be destroyed after a newer one has taken over; the test keeps it from
    // clearing the newer one's pointer.
    if (_instance == this) _instance = nullptr;
}

void LeaderboardMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    // Show returns early while this flag is set, so it has to be cleared whenever the screen is
    // enabled again.
    showingLeaderboard = false;
    if (GlobalData::LeaderboardTutorialCompleted()) {
        _addAvatarPlusSignHandImageGO->SetActive(false);
    } else {
        // Point at the plus sign: from below onto it, a press, and back.
        Node* hand = _addAvatarPlusSignHandImageGO;
        auto seq = Sequence::Create();
        seq->AppendInterval(1.f / 60.f);
        seq->AppendCallback([this, hand] {
            hand->SetActive(true);
            hand->SetWorldPosition(_InputField->GetNode()->WorldPosition());
        });
        // The end points of the moves are read here, while the sequence is being built; the hand's
        // starting position is read later, when the callback above runs.
        seq->Append(DOMove(hand, _addAvatarPlusSignImageGO->WorldPosition(), 0.5f));
        seq->AppendInterval(0.2f);
        seq->Append(DOScale(_addAvatarPlusSignImageGO, 0.85f, 0.25f));
        seq->Append(DOScale(_addAvatarPlusSignImageGO, 1.f, 0.25f));
        seq->AppendInterval(0.5f);
        seq->Append(DOMove(hand, _InputField->GetNode()->WorldPosition(), 0.5f));
        seq->SetTarget(hand, hand->LifeToken());
        Track(seq);
    }
    // The podium bobs: first, second, third place in turn, then a rest; for ever.
    auto podium = Sequence::Create();
    // The first wait belongs to the outer sequence and so happens once, while the inner one
    // repeats. One round lasts 4.5 seconds: three places at 0.5 each, then the rest of 3.
    podium->AppendInterval(1.5f);
    auto bob = Sequence::Create();
    for (Node* p : _podium) {
        // Each bob starts from a centred pivot; going to 0.4 and back shifts the image by a tenth
        // of its height.
        p->pivot.y = 0.5f;
        bob->Append(DOPivotY(p, 0.4f, 0.25f));
        bob->Append(DOPivotY(p, 0.5f, 0.25f));
    }
    bob->AppendInterval(3.f);
    bob->SetLoops(-1);
    podium->Append(bob);
    podium->SetTarget(_podium[0], _podium[0]->LifeToken());
    Track(podium);
}

void LeaderboardMenuController::OnDisable() { StopAnimations(); }

void LeaderboardMenuController::StopAnimations() {
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
    // A bob killed halfway leaves the pivot somewhere between 0.4 and 0.5, so all three places are
    // put back level.
    for (Node* p : _podium) p->pivot.y = 0.5f;
}

// The Back key goes to the innermost thing open: an open popup keeps it, then the avatar chooser
// is cancelled, and only after that does the screen close.
void LeaderboardMenuController::Update() {
    if (!Input::GetKeyDown(Key::Back)) return;
    if (UIManager* ui = UIManager::Instance(); ui && ui->HasOpenPopup()) return;
    if (_chooserOpen) {
        OnClick_CancelAvatarSelectionButton();
        return;
    }
    // Unlike the on-screen Back button, the key leaves even during the tutorial and counts it as
    // done. On the next visit the name field is enabled at once and the hand hints stay away.
    GlobalData::SetLeaderboardTutorialCompleted(1);
    GlobalData::Prefs().Save();  // a kill must not bring the spotlight back
    SoundManager::PlayClick();
    Back();
}

void LeaderboardMenuController::SetSubmitEnabled(bool on) {
    _submitUsernameButton->SetInteractable(on);
    _submitButtonTextTMP->SetColor(on ? _submitButtonTextEnableColor : _submitButtonTextDisableColor);
}

// Names the avatar on the button, not the one being previewed: the random first pick until the
// player saves another.
std::string LeaderboardMenuController::AvatarButtonImageName() const { return ImageName(_updateAvatarImageButtonImage); }

void LeaderboardMenuController::Show() {
    // A repeated call while the screen is up or its records are still loading does nothing.
    // OnEnable and a failed fetch clear the flag, so a later call can try again.
    if (showingLeaderboard) return;
    showingLeaderboard = true;
    _starCounterTextTMP->SetText(std::to_string(GlobalData::PlayerTotalNumberOfStars()));
    if (Blank(GlobalData::Username())) {
        // A random avatar goes on the button so that there is one to submit even if the player
        // never opens the chooser.
        _updateAvatarImageButtonImage->SetSprite(std::string(kAvatarPath) + "avatar_" + std::to_string(Random::Range(1, 7)));
        _usernamePanelGO->SetActive(true);
        const bool tutorialDone = GlobalData::LeaderboardTutorialCompleted() != 0;
        // During the tutorial the steps open in turn: closing the chooser enables the name field,
        // and the end of editing enables the confirm button.
        _InputField->interactable = tutorialDone;
        SetSubmitEnabled(tutorialDone);
        if (tutorialDone) _addAvatarPlusSignHandImageGO->SetActive(false);
        _usernameInputFieldTMPHandImageGO->SetActive(false);
        _submitUsernameButtonHandImageGO->SetActive(false);
        UIBaseBox::Show();
        return;
    }
    _usernamePanelGO->SetActive(false);
    auto life = GetNode()->LifeToken();
    // The base Show is held back until the fetch has finished, so the board is filled before it
    // appears. The token is tested before the request as well, since the sign-in may have taken a
    // while.
    auto fetch = [this, life] {
        if (life.expired()) return;
        FetchBoard().Then([this, life](gdbStatusCode) {
            if (life.expired()) return;
            ClearLoading();
            UIBaseBox::Show();  // whatever the result: a failed fetch has shown its message
        });
    };
    // Callers sign in before they open the board; one that did not (a fresh run that opens it
    // directly) gets the sign-in here, and the fetch then reports what went wrong.
    if (GlobalData::BackendInitialized) fetch();
    else BackendConnectionController::Instance()->Init(GlobalData::Username()).Then([fetch](gdbStatusCode) { fetch(); });
}

// Requests the records and builds the podium, the rows and the player's own line from them. The
// task is captured by copy and completed inside the callback, so a caller waiting on the returned
// one depends on copies sharing their state.
BackendTask<gdbStatusCode> LeaderboardMenuController::FetchBoard() {
    BackendTask<gdbStatusCode> task;
    auto life = GetNode()->LifeToken();
    BackendConnectionController::Instance()->GetUserAndGlobalLeaderboardRecords().Then(
        [this, life, task](const std::pair<gdbStatusCode, LeaderboardUsersData>& result) {
            // The task is completed even when the screen is gone, so that nobody waits for ever;
            // the waiting callbacks then test the life token themselves.
            if (life.expired()) return task.Complete(result.first);
            if (result.first != gdbStatusCode::Success) {
                showingLeaderboard = false;
                return task.Complete(result.first);
            }
            _leaderboardUsersData = result.second;
            _leaderboardPanelGO->SetActive(true);
            FillPodium();
            // Rows of an earlier fetch are removed first, because the new ones are placed from the
            // top again.
            for (const auto& child : _leaderboardItemParent->Children()) child->Destroy();
            int i = 0;
            for (const auto& record : _leaderboardUsersData.apiLeaderboardRecordLists) {
                if (i >= GlobalData::LeaderboardLimit) break;  // the rows asked for, never more
                Node* row = Layout::Instantiate("LeaderboardItem", _leaderboardItemParent);
                row->localScale = {1, 1};
                row->anchorMin = row->anchorMax = {0.5f, 1.f};
                row->pivot = {0.5f, 1.f};
                // Anchor and pivot are both at the top centre, so rows run downwards: with a
                // height of 100 and a spacing of 10 they sit at 0, -110 and -220. The increment in
                // this expression also drives the limit test above, so the line must run once per
                // row.
                row->anchoredPosition = {0, -static_cast<float>(i++) * (_rowHeight + _rowSpacing)};
                auto user = _leaderboardUsersData.apiUserDictionary.find(record.ownerId);
                // A record whose owner has no profile in the answer still gets a row, with an
                // empty name and the fallback avatar.
                const ApiUser profile = user == _leaderboardUsersData.apiUserDictionary.end() ? ApiUser{} : user->second;
                row->GetComponent<LeaderboardItemController>()->Init(GlobalData::ParseIntLenient(record.rank), profile.username,
                                                                     GlobalData::ParseIntLenient(record.score),
                                                                     profile.avatarUrl.empty() ? "avatar_6" : profile.avatarUrl);
            }
            // The player's own record comes in a separate list. When that is empty, the line for
            // the current player keeps the texts it had.
            if (!_leaderboardUsersData.apiLeaderboardUserRecordList.empty()) {
                const auto& own = _leaderboardUsersData.apiLeaderboardUserRecordList.front();
                _currentPlayerRankTextTMP->SetText(own.rank + ".");
                _currentUsernameTextTMP->SetText(GlobalData::Username() + " (You)");
                _currentStarsEarnedTextTMP->SetText("x" + own.score);
                // The player's own name and avatar come from the local save, not from the fetched
                // profiles.
                _currentPlayerAvatarImage->SetSprite(std::string(kAvatarPath) + "Items/" + GlobalData::AvatarName());
            }
            task.Complete(gdbStatusCode::Success);
        });
    return task;
}

void LeaderboardMenuController::FillPodium() {
    // The top three stand on the podium with their avatars and names; a place nobody holds yet
    // shows its number.
    const auto& top = _leaderboardUsersData.apiLeaderboardRecordLists;
    // The first three records are taken by position, not by their rank field, so the list has to
    // arrive in order. With two records, the third place hides its avatar and shows "3".
    for (size_t i = 0; i < 3; ++i) {
        if (i >= top.size()) {
            _podiumAvatars[i]->GetNode()->SetActive(false);
            _podiumNames[i]->SetText(std::to_string(i + 1));
            continue;
        }
        auto user = _leaderboardUsersData.apiUserDictionary.find(top[i].ownerId);
        const ApiUser profile = user == _leaderboardUsersData.apiUserDictionary.end() ? ApiUser{} : user->second;
        _podiumAvatars[i]->SetSprite(std::string(kAvatarPath) + "Items/" +
                                     (profile.avatarUrl.empty() ? "avatar_6" : profile.avatarUrl));
        // An earlier fill may have hidden this avatar while the place was empty, so it is switched
        // on again.
        _podiumAvatars[i]->GetNode()->SetActive(true);
        _podiumNames[i]->SetText(profile.username);
    }
}

void LeaderboardMenuController::OnClick_ChangeAvatarButton() {
    SoundManager::PlayClick();
    _userAvatarPopupGO->SetActive(true);
    _chooserOpen = true;
    // The preview starts from the avatar on the button, so saving without a pick keeps the present
    // one.
    _previewAvatarImage->SetSprite(_updateAvatarImageButtonImage->spritePath);
    _addAvatarPlusSignHandImageGO->SetActive(false);
    // Taken at the tap, before the popup's Show runs, and restored when its completion action
    // starts, so the slide begins from that position.
    const Vec2 panelHome = _chooseAvatarPopupTopPanel->anchoredPosition;
    _userAvatarPopup->onCompleteAction = [this, panelHome] {
        _chooseAvatarPopupTopPanel->anchoredPosition = panelHome;
        // Onto the avatar button's centre (its pivot is its top edge), where the chooser's
        // layout leaves the preview its room.
        const Vec2 buttonCentre = _avatarButton->WorldMatrix().Apply(_avatarButton->LocalRect().Center());
        Track(DOMove(_chooseAvatarPopupTopPanel, buttonCentre, 0.25f));
        _addAvatarPlusSignImageGO->SetActive(false);
        // The extra 0.25 below equals the length of the panel's slide, so the first picture pops
        // as the slide ends. The last one starts at 0.6 seconds, reaches 1.1 at 0.75 and then
        // snaps to full size.
        static constexpr float kDelays[6] = {0.f, 0.19f, 0.2f, 0.25f, 0.3f, 0.35f};
        for (int i = 0; i < 6; ++i) {
            Node* a = _avatarsImagesRT[i];
            auto pop = Sequence::Create();
            pop->AppendInterval(0.25f + kDelays[i]);
            pop->Append(DOScale(a, 1.1f, 0.15f));
            pop->AppendCallback([a] { a->localScale = {1, 1}; });
            pop->SetTarget(a, a->LifeToken());
            Track(pop);
        }
    };
    // The popup has one completion slot for both directions: it must be set before Show, and
    // CloseChooser puts its own action there before calling Clear.
    _userAvatarPopup->Show();
}

// A tap changes only the preview; the choice is not stored until Save.
void LeaderboardMenuController::OnClick_AvatarImage(int avatarNumber) {
    SoundManager::PlayClick();
    _previewAvatarImage->SetSprite(std::string(kAvatarPath) + "avatar_" + std::to_string(avatarNumber));
}

void LeaderboardMenuController::OnClick_SaveCurrentAvatarButton() {
    SoundManager::PlayClick();
    // Stored before the chooser closes, because the closing action reads the name back from
    // GlobalData to update the button.
    GlobalData::SetAvatarName(ImageName(_previewAvatarImage));
    CloseChooser(true);
}

void LeaderboardMenuController::OnClick_CancelAvatarSelectionButton() {
    SoundManager::PlayClick();
    CloseChooser(false);
}

void LeaderboardMenuController::CloseChooser(bool save) {
    // Cleared at once rather than when the closing ends, so a Back key pressed meanwhile does not
    // run the cancel a second time.
    _chooserOpen = false;
    _userAvatarPopup->onCompleteAction = [this, save] {
        if (save) _updateAvatarImageButtonImage->SetSprite(std::string(kAvatarPath) + GlobalData::AvatarName());
        _addAvatarPlusSignImageGO->SetActive(true);
        _userAvatarPopupGO->SetActive(false);
        ActivateNameInput();
        // Back to scale zero once the popup is hidden, so that the next opening can pop the
        // pictures up again.
        for (Node* a : _avatarsImagesRT) a->localScale = {0, 0};
    };
    _userAvatarPopup->Clear();
}

// The hand is shown only while the tutorial is unfinished, but the field is enabled either way. It
// sweeps for 2.15 seconds: three moves of 0.55 and a return of 0.5.
void LeaderboardMenuController::ActivateNameInput() {
    if (!GlobalData::LeaderboardTutorialCompleted()) {
        // Point along the name field: from the confirm button, left end, right end, left, back.
        Node* hand = _usernameInputFieldTMPHandImageGO;
        const Vec2 start = _submitUsernameButton->GetNode()->WorldPosition();
        hand->SetActive(true);
        hand->SetWorldPosition(start);
        auto seq = Sequence::Create();
        seq->Append(DOMove(hand, _inputAreaHandImageFirstPos->WorldPosition(), 0.55f));
        seq->Append(DOMove(hand, _inputAreaHandImageSecondPos->WorldPosition(), 0.55f));
        seq->Append(DOMove(hand, _inputAreaHandImageFirstPos->WorldPosition(), 0.55f));
        seq->Append(DOMove(hand, start, 0.5f));
        seq->SetTarget(hand, hand->LifeToken());
        Track(seq);
    }
    _InputField->interactable = true;
}

void LeaderboardMenuController::OnUsernameInputFieldValueChanged(const std::string& text) {
    const std::string kept = UsernameRules::FilterInput(text);
    // The field is rewritten only when the filter dropped or changed something, so ordinary typing
    // leaves it alone.
    if (kept != text) _InputField->SetText(kept, false);
}

void LeaderboardMenuController::OnUsernameInputFieldOnSelect() { _usernameInputFieldTMPHandImageGO->SetActive(false); }

// Enables the button whatever was typed, even nothing; the confirm handler is what turns a blank
// name away.
void LeaderboardMenuController::OnUsernameInputFieldOnEndEdit() { SetSubmitEnabled(true); }

void LeaderboardMenuController::OnClick_UsernameConfirmButton() {
    SoundManager::PlayClick();
    if (Blank(_InputField->GetText())) return;
    // Set before the sign-in begins, so the tutorial counts as done even if the submission fails.
    // A blank name returns above and leaves the flag as it was.
    GlobalData::SetLeaderboardTutorialCompleted(1);
    _submitUsernameButtonHandImageGO->SetActive(false);
    _usernameInputFieldTMPHandImageGO->SetActive(false);
    SubmitFlow();
}

void LeaderboardMenuController::SubmitFlow() {
    // The name becomes the player's only once the server has signed it in: stored before, a
    // kill during the sign-in would leave the save named with a name no account holds.
    const std::string name = _InputField->GetText();
    GlobalData::SetAvatarName(AvatarButtonImageName());
    ShowLoading();
    auto life = GetNode()->LifeToken();
    BackendConnectionController* backend = BackendConnectionController::Instance();
    // The name is captured by value, so what gets stored is the text that was signed in, even if
    // the field changes meanwhile.
    backend->Init(name).Then([this, life, backend, name](gdbStatusCode signedIn) {
        if (life.expired()) return;
        if (signedIn != gdbStatusCode::Success) return SubmitFailed(signedIn);
        {
            // The name, the avatar and the finished tutorial land in one write (the sign-in
            // has stored the tokens), so a kill from here on keeps the player named.
            GlobalData::Batch batch;
            // The surrounding braces end the batch before the publishing call below starts.
            GlobalData::SetUsername(name);
            GlobalData::SetAvatarName(AvatarButtonImageName());
            GlobalData::Prefs().Save();
        }
        // This call is handed no name or avatar; both are already in GlobalData at this point.
        backend->UpdateUsernameAvatarAndScore().Then([this, life](gdbStatusCode published) {
            if (life.expired()) return;
            // A failure to publish also ends in SubmitFailed, which blanks the name stored just
            // above. The player then has to submit again, although the sign-in succeeded.
            if (published != gdbStatusCode::Success) return SubmitFailed(published);
            FetchBoard().Then([this, life](gdbStatusCode) {
                if (life.expired()) return;
                // The name and score are on the server now; a failed fetch has shown its own
                // message and the board stays as it was.
                _usernamePanelGO->SetActive(false);
                ClearLoading();
            });
        });
    });
}

void LeaderboardMenuController::SubmitFailed(gdbStatusCode code) {
    {
        GlobalData::Batch batch;  // the next visit, after a kill too, starts at the name panel
        // An empty name is what Show tests to choose the name panel. Only the name is dropped; the
        // avatar on the button is kept for the next attempt.
        GlobalData::SetUsername("");
        GlobalData::SetAvatarName(AvatarButtonImageName());
        GlobalData::Prefs().Save();
    }
    if (UIManager* ui = UIManager::Instance()) ui->InstantiateUIObject(GameScreen::GeneralPopup, false);
    if (auto* popup = GeneralPopupController::Instance()) popup->Show(SubmitFailureMessage(code), "OK", true);
    ClearLoading();
}

// Two codes tell the player to choose another name; any other code, including one added later
// without a case, gets the general message.
std::string LeaderboardMenuController::SubmitFailureMessage(gdbStatusCode code) {
    switch (code) {
        case gdbStatusCode::UsernameAlreadyTaken: return "Username is already in use, please try another one!";
        case gdbStatusCode::UsernameNotAllowed: return "This username is not allowed, please try another one!";
        default: return "We are unable to process your request at this moment, please try again later!";
    }
}

void LeaderboardMenuController::OnClick_BackButton() {
    SoundManager::PlayClick();
    // Until the tutorial flag is set the tap only clicks. Confirming a name that is not blank sets
    // it, and so does leaving with the Back key.
    if (GlobalData::LeaderboardTutorialCompleted()) Back();
}

void LeaderboardMenuController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    if (GlobalData::LeaderboardTutorialCompleted()) UIManager::Instance()->ShowUIPanel(GameScreen::MainMenu);
}

void LeaderboardMenuController::OnClick_ShopButton() {
    SoundManager::PlayClick();
    // Logged before the tutorial test, so the event counts taps on the button rather than visits
    // to the shop.
    PlayServices::Log("c_rewarded_shop");
    if (GlobalData::LeaderboardTutorialCompleted()) UIManager::Instance()->ShowUIPanel(GameScreen::ShopMenu);
}

}  // namespace lx
