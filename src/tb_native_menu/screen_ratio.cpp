#include "stage_words/stage_words.h"
#include "players/player_record.h"
#include "players/player_slots.h"
#include "tb_native_menu/screen_ratio.h"

#include <string>

#include "rex/cvar.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "tb_input/input_source.h"
#include "tb_native_menu/menu_settings.h"

namespace tb::menu {
namespace {

using game_main::kCurrentStage;
constexpr int32_t kFrontEndStage = 90;
constexpr uint32_t kSlotInUse = 1358;
constexpr uint32_t kSlotOptionWord = 664;
constexpr uint32_t kRatioBits = 0x3000;
constexpr int32_t kCheckEvery = 30;
constexpr int32_t kCoverAfterRatio = 45;
constexpr int32_t kCoverLastPoll = 420;

struct Ratio {
  const char* name;
  const char* aspect_x;
  const char* aspect_y;
  uint32_t bits;
};
// 16:9 forces no aspect: the presenter's own framing is 16:9.
constexpr Ratio kRatios[3] = {{"4:3", "4", "3", 0x0000}, {"16:9", "0", "0", 0x1000}, {"21:9", "21", "9", 0x2000}};

// The frame tick's own state: one thread only.
struct RatioState {
  int32_t polls = 0;
  int32_t ratio_set_poll = -1;
  int32_t applied = -1;
  int32_t countdown = 0;
  std::string last_text;
  bool on_front_end = false;
  bool menu_up = false;
};
RatioState g_state;

std::function<std::optional<ClientSize>()>& size_source() {
  static std::function<std::optional<ClientSize>()> f;
  return f;
}

std::optional<ClientSize> client_size() {
  if (auto& f = size_source()) return f();
  auto s = input::Input().ClientSize();
  if (!s) return std::nullopt;
  return ClientSize{s->width, s->height};
}

// The first view's player has the in-game menu (the watch) up, from the
// first step of its opening to the last of its closing.
bool in_game_menu_up(const uint8_t* base) {
  const uint32_t player = FirstViewPlayer(base);
  return player != 0 && View<PlayerRecord>(base, player).menu_state != 0;
}

void set(const char* name, const char* text) {
  if (!rex::cvar::SetFlagByName(name, text)) rex::GetLogger("krnl")->info("TBRATIO {} refused \"{}\"", name, text);
}

}  // namespace

void ScreenRatioTick(uint8_t* base) {
  auto log = rex::GetLogger("krnl");
  auto& s = g_state;
  if (s.polls++ == 0) log->info("TBBOOTCOVER first poll");
  if (BootCoverFlag()) {
    const bool settled = s.ratio_set_poll >= 0 && s.polls - s.ratio_set_poll >= kCoverAfterRatio;
    if (settled || s.polls > kCoverLastPoll) {
      set("tb_boot_cover", "false");
      log->info("TBBOOTCOVER lifted at poll {} (ratio set at {})", s.polls, s.ratio_set_poll);
    }
  }
  const std::string text = rex::cvar::GetFlagByName("tb_screen_ratio").value_or("");
  // The front end's ratio differs from the stages', so a stage's start and
  // its return to the front end are checked at once too.
  const bool front_end = static_cast<int32_t>(rex::Load32(base, kCurrentStage)) == kFrontEndStage;
  const bool menu = !front_end && in_game_menu_up(base);
  if (text != s.last_text || front_end != s.on_front_end || menu != s.menu_up) {
    s.last_text = text;
    s.on_front_end = front_end;
    s.menu_up = menu;
  } else if (--s.countdown > 0) {
    return;
  }
  s.countdown = kCheckEvery;

  const uint32_t slot = rex::Load32(base, kPlayerSlots);
  if (slot == 0 || rex::Load8(base, slot + kSlotInUse) == 0) return;
  const auto size = client_size();
  if (!size || size->width <= 0 || size->height <= 0) return;
  const float aspect = static_cast<float>(size->width) / static_cast<float>(size->height);
  const int window_index = aspect < 1.55f ? 0 : aspect >= 2.2f ? 2 : 1;
  int index = window_index;
  if (text == "16:9") {
    index = 1;
  } else if (text == "4:3") {
    index = 0;
  } else if (text == "21:9" || aspect >= 2.2f) {
    index = 2;
  }
  // The front end is laid out for 16:9, whatever is asked: a narrower
  // screen shows only the middle of its 2D layout, and it is drawn for 16:9
  // at most. The picture keeps 16:9 between bars.
  if (front_end) index = 1;
  // The in-game menu stands on the same 16:9 plane over the stage: while it
  // is up a narrower ratio gives way to 16:9 between bars as well.
  if (menu && index == 0) index = 1;
  const uint32_t word = rex::Load32(base, slot + kSlotOptionWord);
  const uint32_t changed = (word & ~kRatioBits) | kRatios[index].bits;
  if (changed != word) rex::Store32(base, slot + kSlotOptionWord, changed);
  if (index == s.applied) return;
  s.applied = index;
  if (s.ratio_set_poll == -1) {
    s.ratio_set_poll = s.polls;
    log->info("TBBOOTCOVER first ratio at poll {}", s.polls);
  }
  set("present_aspect_x", kRatios[index].aspect_x);
  set("present_aspect_y", kRatios[index].aspect_y);
  log->info("TBRATIO window {}x{} -> screen ratio {}", size->width, size->height, kRatios[index].name);
}

void SetClientSizeSourceForTesting(std::function<std::optional<ClientSize>()> source) {
  size_source() = std::move(source);
}
void ResetScreenRatioForTesting() {
  g_state = RatioState{};
  size_source() = {};
}

}  // namespace tb::menu
