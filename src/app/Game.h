#pragma once

namespace lx {

class App;

// Registers every game component type with the ComponentRegistry and binds the lower layers'
// hooks to the screens (safe to call again).
void RegisterGameComponents();

// The game after App::Init: configuration, state, component types, the splash and then the
// GameManager; flushes the store on quit and focus loss; feeds the automation harness.
int RunGame(App& app);

}  // namespace lx
