#pragma once
// The lobby's first prompt showing this player's ready state: the lobby's
// card texts raise the flag around their call of the prompt's draw.
namespace tb::menu {

// The port's text 61633 (this player's ready state) in the prompt while set.
void SetPromptShowsReadyState(bool on);
bool PromptShowsReadyState();

}  // namespace tb::menu
