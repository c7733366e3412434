#pragma once
// The host or join choice kept while the last network game still ends
// (NetChoiceHeldHook, declared with the front end's screen hooks).

namespace tb::menu {

// No choice kept.
void ResetHeldNetChoiceForTesting();

}  // namespace tb::menu
