#pragma once
// The dialogs always drawn over the game: the post-effect overlay
// (vignette, scanlines), the backdrop bars (the match-start banner, the
// frame rate, the centre dot, the window aspect for the renderer and, in the
// front end, the letterbox or pillarbox bars filled with a desk picture) and
// the notices of the player's files that could not be saved.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rex/ui/imgui_drawer.h"
#include "tb_input/input_source.h"

struct ImFont;
struct ImFontAtlas;

namespace rex {
struct SaveResult;
}

namespace tb::menu {

// The menu font (Liberation Sans Bold, 48 px, plain ASCII), added before the
// atlas is built; none when no font file is found.
void AddMenuFonts(ImFontAtlas* atlas);
ImFont* MenuFont();

// The lobby screens' frame stamp, kept by the frame tick (screen 31 or 37:
// now, else 0), and the match start request's stamp.
void LobbyScreenTick(uint8_t* base);
void StampMatchStart(bool starting);
bool MatchStartingElapsed();
// The centre dot shows in normal play only: on, a playable stage, not
// paused, the first player view neither aiming nor in another view mode.
bool CentreDotVisible();

class PostFxOverlay : public rex::ui::ImGuiDialog {
 public:
  explicit PostFxOverlay(rex::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}
  void OnDraw(ImGuiIO& io) override;
  bool deleted_on_close() const override { return false; }
};

// A backdrop picture as the UI layer draws it.
struct BackdropTexture {
  void* id = nullptr;  // the drawer's texture id; null = none
  float aspect = 0;
};
// Makes a texture of RGBA pixels; a null id when it cannot. While no
// texture can be made yet (the UI layer has no renderer) nothing is read and
// the load is tried again next frame.
using TextureReady = std::function<bool()>;
using TextureMaker = std::function<void*(uint32_t width, uint32_t height, const uint8_t* rgba)>;
using TextureReleaser = std::function<void(void*)>;

class BackdropBars : public rex::ui::ImGuiDialog {
 public:
  explicit BackdropBars(rex::ui::ImGuiDrawer* drawer);
  BackdropBars(rex::ui::ImGuiDrawer* drawer, TextureMaker make, TextureReleaser release,
               TextureReady ready = [] { return true; });
  ~BackdropBars() override;
  void OnDraw(ImGuiIO& io) override;
  bool deleted_on_close() const override { return false; }

  // Picture 0 (16:9) or 1 (21:9), loaded once; false when it is missing or
  // does not decode.
  bool LoadBackdropPicture(int index);
  float last_window_aspect() const { return last_window_aspect_; }

 private:
  void DrawBars(float w, float h, float g, float p);

  TextureMaker make_;
  TextureReleaser release_;
  TextureReady ready_;
  BackdropTexture textures_[2];
  bool tried_[2] = {false, false};
  float last_window_aspect_ = 0;
  bool aspect_written_ = false;
};

// A failed save becomes a notice, one per file and reason: the same failure
// again adds none, another reason takes the file's notice's place, and a
// save of the file that goes through takes its notice away. Any thread.
void NoteSaveResult(const rex::SaveResult& result);
// The texts of the notices still to show, oldest first.
std::vector<std::string> SaveNoticeTexts();

// Draws the notices, two at once, at the top of the screen over everything,
// without taking the menus' focus or input; a click on one, a key (both
// taken by the frame tick, CloseSaveNotice) or a minute on the screen
// dismisses it.
class SaveNoticeBox : public rex::ui::ImGuiDialog {
 public:
  explicit SaveNoticeBox(rex::ui::ImGuiDrawer* drawer) : ImGuiDialog(drawer) {}
  void OnDraw(ImGuiIO& io) override;
  bool deleted_on_close() const override { return false; }
};

// Closes the notice a click at `click` (window pixels) is on, or for a key
// (none) the first one shown; false when there is none to close.
bool CloseSaveNotice(std::optional<input::Point> click);
// The frame tick's step: a click on a notice, Return, Escape or the choose
// key's keys (E) pressed while one shows close it, and that press reaches
// nothing else (SharedInput::held_for_notice). Not while the key mapping is
// suspended or the PC menu is open.
void SaveNoticeKeysTick(uint8_t* base);
void ResetSaveNoticeKeysForTesting();

// Tests: the millisecond clock and the frame-time source (frame intervals
// in ms within a window), and every stamp and notice back to none.
void SetOverlayClockForTesting(std::function<uint64_t()> now_ms);
void SetFrameTimeSourceForTesting(std::function<void(double window_ms, std::vector<double>& out)> source);
void ResetOverlaysForTesting();

}  // namespace tb::menu
