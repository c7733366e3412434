// The app's start-up steps of render scale and the log header,
// the player name of the test script, and the game-data corrector of the
// first frame tick.
#include "tb_app/app_services.h"
#include "tb_hooks/data_fixes.h"
#include "tb_hooks/input_script.h"
#include "tb_native_menu/player_name.h"
#include "tb_native_menu/render_scale.h"

namespace tb::menu {
namespace {

const bool g_filled = [] {
  auto& s = Services();
  s.apply_saved_player_name = ApplySavedPlayerName;
  s.apply_render_scale = ApplyRenderScale;
  s.apply_performance_diagnostics = ApplyPerformanceDiagnostics;
  s.log_session_header = LogSessionHeader;
  hooks::ScriptHooks().apply_name = ApplyPlayerName;
  hooks::DataCorrector() = ApplyGameDataCorrections;
  return true;
}();

}  // namespace
}  // namespace tb::menu
