#include "tb_native_menu/prompt_text.h"

#include "game_hooks/game_hooks.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_pch.h"

namespace tb::menu {
namespace {
constexpr uint32_t kReadyStateText = 61633;
bool g_ready_state = false;  // main thread only
}  // namespace

void SetPromptShowsReadyState(bool on) { g_ready_state = on; }
bool PromptShowsReadyState() { return g_ready_state; }

}  // namespace tb::menu

// (the prompt's text address) -> r3 the text drawn.
TB_GUEST_FUNCTION(PromptTextHook) {
  const uint32_t block = tb::menu::CustomTextBlock();
  if (block == 0 || !tb::menu::PromptShowsReadyState()) return;
  ctx.r3.u64 = block + tb::menu::kCustomTextEntryBytes * (tb::menu::kReadyStateText - tb::menu::kFirstCustomText);
}
