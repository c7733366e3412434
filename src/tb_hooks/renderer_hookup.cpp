// The game's words the native renderer reads, handed to it at start-up.
#include "game_main/game_main.h"
#include "tb_native_gpu/core/game_words.h"

namespace tb::hooks {
namespace {

const bool g_wired = [] {
  native::Words() = {game_main::kFrameCounter, game_main::kCurrentStage, uint32_t(game_main::kFrontEndStage)};
  return true;
}();

}  // namespace
}  // namespace tb::hooks
