/*
 * Fills a fixed set of game cards from the configuration and opens a game's link when its play
 * button is tapped. Awake reads the list once into _games and ties each card to an entry by
 * position, so the index a button passes to OnClick_PlayNow refers to that same list. Show
 * refreshes the bulb count before the base class displays the screen, and Update treats the back
 * key like the back button.
 */
#include "screens/promo/OtherGamesMenuController.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/UrlOpener.h"
#include "services/AnalyticsManager.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

void OtherGamesMenuController::Register() {
    ComponentRegistry::Register("OtherGamesMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<OtherGamesMenuController>();
    });
}

// Returns an empty list when "otherGames" is absent or not an array. Entries that are not objects
// are skipped without using up a card, and fields left out become empty strings.
std::vector<OtherGamesMenuController::Game> OtherGamesMenuController::ConfiguredGames() {
    std::vector<Game> out;
    const nlohmann::json& all = Config::All();
    if (!all.contains("otherGames") || !all["otherGames"].is_array()) return out;
    for (const auto& g : all["otherGames"]) {
        if (!g.is_object()) continue;
        out.push_back({g.value("tag", ""), g.value("name", ""), g.value("icon", ""), g.value("link", "")});
        // There are only GameCount cards, so further entries are ignored.
        if (int(out.size()) == GameCount) break;
    }
    return out;
}

void OtherGamesMenuController::Awake() {
    _instance = this;
    Node* root = GetNode();
    if (Node* n = root->FindDeep("_bulbCounterText")) _bulbCounterText = n->GetComponent<Text>();
    // Attaches a handler only if both the node and its Button exist, so a layout may leave a
    // button out.
    auto on = [&](const char* name, auto fn) {
        if (Node* n = root->FindDeep(name))
            if (auto* b = n->GetComponent<Button>()) b->onClick.AddListener(fn);
    };
    on("BackButton", [this] { OnClick_BackButton(); });
    on("ShopButton", [this] { OnClick_ShopButton(); });
    _games = ConfiguredGames();
    for (int i = 0; i < GameCount; ++i) {
        // Node names count from 1 and the list from 0: Game_1 shows _games[0]. With two games
        // configured, Game_3 and later cards are switched off and get no handler.
        Node* card = root->FindDeep("Game_" + std::to_string(i + 1));
        if (!card) continue;
        bool listed = i < int(_games.size());
        card->SetActive(listed);
        if (!listed) continue;
        if (Node* t = card->FindDeep("Name")) t->GetComponent<Text>()->SetText(_games[size_t(i)].name);
        if (Node* t = card->FindDeep("Icon")) t->GetComponent<Text>()->SetText(_games[size_t(i)].icon);
        // i is captured by value, so each button keeps its own index after the loop ends.
        if (Node* b = card->FindDeep("PlayNowButton_" + std::to_string(i + 1)))
            b->GetComponent<Button>()->onClick.AddListener([this, i] { OnClick_PlayNow(i); });
    }
}

void OtherGamesMenuController::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void OtherGamesMenuController::Show() {
    // Read on each showing, because the count can change while the screen is closed.
    if (_bulbCounterText) _bulbCounterText->SetText(GlobalData::BulbCounter());
    UIBaseBox::Show();
}

void OtherGamesMenuController::OnClick_BackButton() {
    SoundManager::PlayClick();
    Back();
}

void OtherGamesMenuController::OnClick_ShopButton() {
    SoundManager::PlayClick();
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(GameScreen::ShopMenu);
}

void OtherGamesMenuController::OnClick_PlayNow(int index) {
    SoundManager::PlayClick();
    if (index < 0 || index >= int(_games.size())) return;
    const Game& g = _games[size_t(index)];
    // A missing link is only logged; the event is sent either way, with the game's tag as its
    // suffix.
    if (g.link.empty()) LogInfo() << "other games: no store link for " << g.tag;
    else UrlOpener::Open(g.link);
    AnalyticsManager::LogEvent("c_OtherGames_" + g.tag);
}

void OtherGamesMenuController::Update() {
    // The back key counts only while this is the current box. With a popup open it is ignored
    // here, so one press does not also leave the screen underneath.
    if (UIBaseBox::CurrentBox() != this || !Input::GetKeyDown(Key::Back)) return;
    if (auto* ui = UIManager::Instance(); ui && ui->HasOpenPopup()) return;
    OnClick_BackButton();
}

}  // namespace lx
