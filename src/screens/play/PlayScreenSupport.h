#pragma once
#include "platform/Math.h"
#include "state/GameModes.h"
#include "ui/GameScreen.h"
#include "ui/UIManager.h"

namespace lx {

// Small helpers shared by the play screen's files (the controller and its helpers).
namespace playscreen {

using M = GameModes;
inline constexpr const char* kTemplate = "MainGame";

inline UIManager* Ui() { return UIManager::Instance(); }

inline void ShowPanel(GameScreen s) {
    if (auto* ui = Ui()) ui->ShowUIPanel(s);
}

inline Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

}  // namespace playscreen

}  // namespace lx
