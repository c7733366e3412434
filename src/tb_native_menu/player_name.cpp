#include "tb_native_menu/player_name.h"

#include "consolelib/user_services.h"
#include "rex/logging.h"
#include "rex/rex_app.h"
#include "rex/system/kernel_state.h"
#include "tb_hooks/data_fixes.h"

namespace tb::menu {

std::string PlayerNameFor(const std::string& name) {
  if (name.empty()) return "User";
  size_t size = std::min<size_t>(name.size(), 15);
  // A cut inside a multi-byte character would leave a broken name.
  while (size > 0 && size < name.size() && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
  return name.substr(0, size);
}

void ApplyPlayerName(const std::string& name) {
  const std::string cut = PlayerNameFor(name);
  if (rex::system::kernel_state() == nullptr) return;
  user_services::SetUserName(0, cut);  // a signed-out user 0 has no profile to rename
  hooks::RequestPlayerRename();
  rex::GetLogger("krnl")->info("TBNAME player name is now '{}'", cut);
}

void ApplySavedPlayerName() { user_services::SetUserName(0, PlayerNameFor(rex::SettingText("tb_username"))); }

}  // namespace tb::menu
