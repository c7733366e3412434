/*
 * Draws what lies over the game's picture: darkening effects, the match banner, the frame rate,
 * the centre dot, the backdrop beside a narrower picture, and notices of failed saves. The game's
 * side leaves its news in shared state, as atomic time stamps for the banner and a mutex-guarded
 * list for the notices, and the dialogs' OnDraw methods read it on the UI thread. Drawing also
 * feeds back: each notice's rectangle is stored so that CloseSaveNotice can match a click from the
 * frame tick, and the window's aspect goes out through a named setting.
 */
#include "game_frame/game_frame.h"
#include "tb_native_menu/overlays.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "stage_words/stage_words.h"
#include "lobby_control/lobby_hooks.h"
#include "game_state.h"
#include "players/player_record.h"
#include "render_draw/render_draw.h"
#include "rex/cvar.h"
#include "rex/filesystem.h"
#include "rex/logging.h"
#include "rex/memory.h"
#include "rex/save_report.h"
#include "rex/ui/presenter.h"
#include "tb_hooks/frame_statistics.h"
#include "tb_hooks/input_flags.h"
#include "tb_native_gpu/output/backdrop_picture.h"
#include "tb_native_menu/backdrop_switch.h"
#include "tb_native_menu/menu_settings.h"

namespace tb::menu {
namespace {

// Tried in this order; the first that exists and loads is taken.
constexpr const char* kMenuFontFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
};
// Pairs of first and last character, ended by 0: printable ASCII. ImGui keeps the pointer until
// the atlas is built, so the array must outlive the AddMenuFonts call.
constexpr ImWchar kAsciiRange[] = {0x20, 0x7E, 0};

using draw::kCurrentScreen;
using game_main::kCurrentStage;
// Offsets into a player's record, added to its guest address in CentreDotVisible.
constexpr uint32_t kPlayerViewMode = 128, kPlayerMenuState = 744, kPlayerAim = 556;
constexpr int32_t kLastPlayableStage = 63;

constexpr uint64_t kBannerQuietMs = 500, kMatchStartLimitMs = 30000;
constexpr uint64_t kFpsRefreshMs = 500;
// ImGui's default packing is alpha, blue, green, red from the high byte down: the band is black at
// alpha 200, the text opaque with red 0xEC, green 0xDE and blue 0xB4.
constexpr ImU32 kBannerBand = 0xC8000000, kBannerText = 0xFFB4DEEC;

// UI thread. The font belongs to one drawer's atlas: a drawer made later
// (tests make many) does not see a font of an earlier one.
ImFont* g_menu_font = nullptr;
ImFontAtlas* g_menu_atlas = nullptr;
// Written by game threads, read on the UI thread.
std::atomic<uint64_t> g_match_start_stamp{0};
// 0 means that the last tick saw another screen.
std::atomic<uint64_t> g_lobby_screen_stamp{0};

struct FrameRateText {
  char text[32] = {};
  uint64_t updated = 0;  // 0 = never made
};
FrameRateText g_fps;  // UI thread

// An empty function means the steady clock. The function-local static is built on first use,
// whichever caller comes first.
std::function<uint64_t()>& clock_override() {
  static std::function<uint64_t()> f;
  return f;
}
std::function<void(double, std::vector<double>&)>& frame_source() {
  static std::function<void(double, std::vector<double>&)> f;
  return f;
}

uint64_t now_ms() {
  if (auto& f = clock_override()) return f();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// A minute is long enough to read a notice and short enough not to hide
// the match for good; two at once keep the screen's middle free, the rest
// wait their turn.
constexpr uint64_t kNoticeShownMs = 60000;
constexpr size_t kMostNoticesShown = 2;
constexpr ImU32 kNoticeBand = IM_COL32(70, 12, 12, 235), kNoticeEdge = IM_COL32(230, 90, 70, 255),
                kNoticeText = IM_COL32(255, 255, 255, 255);

struct NoticeBox {
  float x0, y0, x1, y1;  // window pixels
  // Left and top edges count as inside, right and bottom do not.
  bool contains(input::Point p) const {
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    return x >= x0 && x < x1 && y >= y0 && y < y1;
  }
};

// One entry per file. A dismissed entry stays in the list until that file saves or fails for
// another reason.
struct SaveNotice {
  std::filesystem::path file;
  std::string reason;
  std::string text;
  std::optional<uint64_t> shown_at;  // the first frame that drew it
  std::optional<NoticeBox> on_screen;  // where the last frame drew it
  bool dismissed = false;            // kept, so the same failure again adds none
};
// Written by any saving thread, drawn on the UI thread.
std::mutex g_notice_mutex;
// Kept in order of arrival, which is also the order down the screen.
std::vector<SaveNotice> g_notices;

std::string notice_text(const rex::SaveResult& result) {
  return "Your " + result.what + " could not be saved\n" + result.file.string() + "\n" + result.reason +
         "\nClick to close";
}

// An unknown setting reads as empty text, which double_of turns into 0.
std::string text_of(const char* name) { return rex::cvar::GetFlagByName(name).value_or(""); }
double double_of(const char* name) { return std::strtod(text_of(name).c_str(), nullptr); }
// Text after the number is ignored, and out is written even when the result is false, so callers
// use it only on true.
bool positive_number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end != text.c_str() && out > 0;
}

constexpr ImGuiWindowFlags kOverlayFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;

// The caller must call ImGui::End whatever this returns, as ImGui asks for every Begin.
bool begin_overlay_window(const char* name, float w, float h) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(w, h));
  // No padding and no border: a window clips its drawing to inside its
  // border, which would leave the screen's outer pixels uncovered.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool open = ImGui::Begin(name, nullptr, kOverlayFlags);
  // Begin has already taken the two values, so they are popped here and do not leak into windows
  // opened later.
  ImGui::PopStyleVar(2);
  return open;
}

// The rate comes from the mean frame time, not from a mean of rates: frames of 10 and 30 ms
// average 20 ms and give 50. No samples give 0 instead of a division by zero.
double frame_rate() {
  std::vector<double> times;
  if (auto& f = frame_source()) {
    f(1000.0, times);
  } else {
    diag::FrameTimeRing(1000.0, times);
  }
  if (times.empty()) return 0;
  double sum = 0;
  for (double t : times) sum += t;
  const double mean = sum / static_cast<double>(times.size());
  return mean > 0 ? 1000.0 / mean : 0;
}

// The pictures live as textures of the presenter's SDL renderer, which the
// drawer's own render pass samples.
SDL_Renderer* sdl_renderer_of(rex::ui::ImGuiDrawer* drawer) {
  return drawer && drawer->presenter() ? drawer->presenter()->sdl_renderer() : nullptr;
}

// Returns null without a renderer or when SDL cannot make the texture; otherwise the caller owns
// it. SDL names the format by packed value, so on a little-endian machine ABGR8888 is the byte
// order R, G, B, A, with rows of width * 4 bytes.
void* make_sdl_texture(rex::ui::ImGuiDrawer* drawer, uint32_t width, uint32_t height, const uint8_t* rgba) {
  SDL_Renderer* renderer = sdl_renderer_of(drawer);
  if (!renderer) return nullptr;
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                     static_cast<int>(width), static_cast<int>(height));
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, rgba, static_cast<int>(width * 4));
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

}  // namespace

void AddMenuFonts(ImFontAtlas* atlas) {
  if (!atlas) return;
  ImFontConfig config;
  config.OversampleH = 2;
  config.OversampleV = 2;
  for (const char* file : kMenuFontFiles) {
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    if (ImFont* font = atlas->AddFontFromFileTTF(file, 48.0f, &config, kAsciiRange)) {
      g_menu_font = font;
      g_menu_atlas = atlas;
      return;
    }
  }
}
// Null while no context is current or its atlas is not the one that got the font; callers then
// fall back to ImGui's current font.
ImFont* MenuFont() {
  return ImGui::GetCurrentContext() && ImGui::GetIO().Fonts == g_menu_atlas ? g_menu_font : nullptr;
}

void LobbyScreenTick(uint8_t* base) {
  const int32_t screen = static_cast<int32_t>(rex::Load32(base, kCurrentScreen));
  // Renewed at each tick on these screens, so the stamp's age is the time since the last such
  // tick, not the time spent in the lobby.
  g_lobby_screen_stamp = screen == 31 || screen == 37 ? now_ms() : 0;
}

void StampMatchStart(bool starting) {
  // A cleared flag leaves the old stamp alone; it ends by ageing past the limit in
  // MatchStartingElapsed.
  if (starting) g_match_start_stamp = now_ms();
}

// True when the ticks have stopped on a lobby screen for over half a second after a match start.
// With the start at 9800 and the last lobby tick at 10000, it is false at 10500, true from 10501,
// and false again from 39800, when the start is 30000 ms old. A tick on another screen zeroes the
// lobby stamp and ends it at once.
bool MatchStartingElapsed() {
  const uint64_t lobby = g_lobby_screen_stamp.load(), start = g_match_start_stamp.load();
  if (lobby == 0 || start == 0) return false;
  // The clock is read after both stamps, so neither lies ahead of it.
  const uint64_t now = now_ms();
  const uint64_t since_lobby = now - lobby, since_start = now - start;
  return since_lobby > kBannerQuietMs && since_lobby < kMatchStartLimitMs && since_start < kMatchStartLimitMs;
}

bool CentreDotVisible() {
  if (!CenterDotFlag()) return false;
  const uint8_t* base = rex::CurrentGuestBase();
  if (!base) return false;
  if (static_cast<int32_t>(rex::Load32(base, kCurrentStage)) > kLastPlayableStage) return false;
  if (rex::Load32(base, kPauseWord) != 0) return false;
  const uint32_t player = FirstViewPlayer(base);
  // A zero player address ends the chain before any word is read relative to it.
  return player != 0 && rex::Load32(base, player + kPlayerViewMode) == 0 &&
         rex::Load32(base, player + kPlayerMenuState) == 0 && rex::Load32(base, player + kPlayerAim) == 0;
}

void PostFxOverlay::OnDraw(ImGuiIO& io) {
  const float w = io.DisplaySize.x, h = io.DisplaySize.y;
  // Settings are looked up by name each frame, so a change shows on the next one.
  if (text_of("postfx_enabled") != "true" || w <= 0 || h <= 0) return;
  if (begin_overlay_window("##tb_postfx", w, h)) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const double vignette = double_of("postfx_vignette");
    if (vignette > 0.001) {
      // Rounded to the nearest step and capped at opaque: 0.5 gives 128.
      const int a = static_cast<int>(std::min(1.0, vignette) * 255 + 0.5);
      const ImU32 edge = IM_COL32(0, 0, 0, a), inner = IM_COL32(0, 0, 0, 0);
      const float bh = 0.42f * h, bw = 0.42f * w;
      // Corner colours run clockwise from the top left. Four bands, each 42% of the height or
      // width, fade inwards from one edge; they overlap in the corners, which come out darkest.
      dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(w, bh), edge, edge, inner, inner);
      dl->AddRectFilledMultiColor(ImVec2(0, h - bh), ImVec2(w, h), inner, inner, edge, edge);
      dl->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(bw, h), edge, inner, inner, edge);
      dl->AddRectFilledMultiColor(ImVec2(w - bw, 0), ImVec2(w, h), inner, edge, edge, inner);
    }
    const double scanlines = double_of("postfx_scanlines");
    if (scanlines > 0.001) {
      const int a = static_cast<int>(std::min(1.0, 0.7 * scanlines) * 255 + 0.5);
      // One dark row in three. The factor 0.7 keeps full strength from being opaque: a setting of
      // 0.5 gives alpha 89.
      for (float y = 0; y < h; y += 3) dl->AddRectFilled(ImVec2(0, y), ImVec2(w, y + 1), IM_COL32(0, 0, 0, a));
    }
  }
  // Outside the if, because End must match Begin even when the window is not open.
  ImGui::End();
}

BackdropBars::BackdropBars(rex::ui::ImGuiDrawer* drawer)
    : BackdropBars(drawer, {}, [](void* t) { SDL_DestroyTexture(static_cast<SDL_Texture*>(t)); }) {
  // The other constructor received an empty maker and no ready check. These ask for the drawer's
  // renderer at each call, so one that appears after construction is still found.
  make_ = [this](uint32_t w, uint32_t h, const uint8_t* rgba) { return make_sdl_texture(imgui_drawer(), w, h, rgba); };
  ready_ = [this] { return sdl_renderer_of(imgui_drawer()) != nullptr; };
}

BackdropBars::BackdropBars(rex::ui::ImGuiDrawer* drawer, TextureMaker make, TextureReleaser release,
                           TextureReady ready)
    : ImGuiDialog(drawer), make_(std::move(make)), release_(std::move(release)), ready_(std::move(ready)) {}

// The textures belong to this dialog, and SDL frees a renderer's textures along with it, so the
// dialog must go before the renderer does.
BackdropBars::~BackdropBars() {
  for (auto& t : textures_)
    if (t.id && release_) release_(t.id);
}

bool BackdropBars::LoadBackdropPicture(int index) {
  if (index < 0 || index > 1) return false;
  if (textures_[index].id) return true;
  if (tried_[index]) return false;
  if (!ready_ || !ready_()) return false;  // no renderer yet: next frame
  // Set only once a renderer exists, so waiting for one does not use up the single attempt. After
  // that a missing or broken picture is not searched for on disk again each frame.
  tried_[index] = true;
  auto picture = native::FindBackdropPicture(rex::filesystem::GetExecutableFolder(), index);
  if (!picture) return false;
  void* id = make_ ? make_(picture->width, picture->height, picture->rgba.data()) : nullptr;
  if (!id) return false;
  textures_[index] = {id, static_cast<float>(picture->width) / static_cast<float>(picture->height)};
  return true;
}

void BackdropBars::OnDraw(ImGuiIO& io) {
  const float w = io.DisplaySize.x, h = io.DisplaySize.y;
  if (w <= 0 || h <= 0) return;
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  ImFont* font = ImGui::GetFont();
  if (MatchStartingElapsed()) {
    const float c = std::max(0.06f * h, 18.0f);
    // The band is 2.2 text heights tall and centred: at h = 1000 the text is 60, the band 132, and
    // its top at 434.
    const float d = (h - 2.2f * c) / 2;
    fg->AddRectFilled(ImVec2(0, d), ImVec2(w, d + 2.2f * c), kBannerBand);
    const char* banner = "STARTING MATCH";
    const ImVec2 size = font->CalcTextSizeA(c, FLT_MAX, 0, banner);
    fg->AddText(font, c, ImVec2((w - size.x) / 2, (h - size.y) / 2), kBannerText, banner);
  }
  if (text_of("tb_show_fps") == "true") {
    const uint64_t now = now_ms();
    if (g_fps.updated == 0 || now - g_fps.updated >= kFpsRefreshMs) {
      std::snprintf(g_fps.text, sizeof g_fps.text, "%.0f FPS", frame_rate());
      // A clock reading of 0 is stored as 1, since 0 stands for never made.
      g_fps.updated = now == 0 ? 1 : now;
    }
    ImFont* f = MenuFont() ? MenuFont() : font;
    const float e = std::max(0.03f * h, 16.0f);
    const float tw = f->CalcTextSizeA(e, FLT_MAX, 0, g_fps.text).x;
    const float x = w - tw - 0.6f * e, y = 0.36f * e, s = std::max(0.06f * e, 1.0f);
    fg->AddText(f, e, ImVec2(x + s, y + s), kBannerBand, g_fps.text);
    fg->AddText(f, e, ImVec2(x, y), kBannerText, g_fps.text);
  } else {
    // Forgets the old figure, so switching the display back on measures at once rather than
    // showing stale text.
    g_fps.updated = 0;
  }
  if (CentreDotVisible()) {
    // The half pixel puts the centre in the middle of a pixel: a width of 1920 gives 960.5.
    const ImVec2 c(std::floor(w / 2) + 0.5f, std::floor(h / 2) + 0.5f);
    const float r = std::max(0.0025f * h, 2.0f);
    // The dark disc, one pixel larger, goes first and leaves a rim that keeps the white dot
    // visible on bright scenes.
    fg->AddCircleFilled(c, r + 1, 0x6E000000, 16);
    fg->AddCircleFilled(c, r, 0xEBFFFFFF, 16);
  }
  double ax = 0, ay = 0;
  // The shape of the presented picture, 16:9 unless both numbers are positive.
  const float p = positive_number(text_of("present_aspect_x"), ax) && positive_number(text_of("present_aspect_y"), ay)
                      ? static_cast<float>(ax / ay)
                      : 16.0f / 9.0f;
  const float g = w / h;
  const std::string ratio = text_of("tb_screen_ratio");
  // The wanted shape is guessed from the window's, then replaced if the setting names a ratio;
  // other text keeps the guess.
  float t = g < 1.55f ? 4.0f / 3.0f : g >= 2.2f ? 21.0f / 9.0f : 16.0f / 9.0f;
  if (ratio == "16:9") t = 16.0f / 9.0f;
  if (ratio == "21:9") t = 21.0f / 9.0f;
  if (ratio == "4:3") t = 4.0f / 3.0f;
  // Bars need a wanted shape wider than the picture and a window that differs from the picture. A
  // 2400x1000 window (2.4) wants 21:9 (2.33) and, with a 16:9 picture (1.78), gets them.
  const bool bars = t > p + 0.01f && std::fabs(g - p) >= 0.01f;
  const float window_aspect = bars ? g : p;
  // Written the first time and then only on a real change, not every frame.
  if (!aspect_written_ || std::fabs(window_aspect - last_window_aspect_) > 0.0005f) {
    aspect_written_ = true;
    last_window_aspect_ = window_aspect;
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(window_aspect));
    rex::cvar::SetFlagByName("tb_backdrop_window_aspect", text);
  }
  if (bars && FrontEndScreenCheck() && text_of("tb_backdrop_ready") == "true" &&
      text_of("present_letterbox") == "true") {
    DrawBars(w, h, g, p);
  }
}

void BackdropBars::DrawBars(float w, float h, float g, float p) {
  // Very wide windows prefer picture 1, others picture 0; if the preferred one cannot load, the
  // other serves.
  int i = g >= 2.05f ? 1 : 0;
  if (!LoadBackdropPicture(i)) {
    i = 1 - i;
    if (!LoadBackdropPicture(i)) return;
  }
  const float q = textures_[i].aspect;
  // The picture fills the whole window in its own proportions and the excess is cropped evenly.
  // With g = 2.4 and q = 1.8 the vertical scale is 0.75 and the offset 0.125, so rows from 0.125
  // to 0.875 of the picture are used.
  const ImVec2 scale = g > q ? ImVec2(1, q / g) : ImVec2(g / q, 1);
  const ImVec2 offset((1 - scale.x) / 2, (1 - scale.y) / 2);
  auto uv = [&](float x, float y) { return ImVec2(x / w * scale.x + offset.x, y / h * scale.y + offset.y); };
  if (begin_overlay_window("##tb_backdrop_bars", w, h)) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    auto image = [&](float x0, float y0, float x1, float y1) {
      dl->AddImage(textures_[i].id, ImVec2(x0, y0), ImVec2(x1, y1), uv(x0, y0), uv(x1, y1), IM_COL32_WHITE);
    };
    if (g > p) {
      // The extra pixel laps over the picture's edge so that rounding leaves no gap: at 2400x1000
      // and 16:9 the side space is 311.1 and each strip is 312 wide.
      const float f = std::floor((w - p * h) / 2) + 1;
      if (h >= 1 && f >= 1) {
        image(0, 0, f, h);
        image(w - f, 0, w, h);
      }
    } else {
      const float f = std::floor((h - w / p) / 2) + 1;
      if (w >= 1 && f >= 1) {
        image(0, 0, w, f);
        image(0, h - f, w, h);
      }
    }
  }
  ImGui::End();
}

// A successful save removes the file's notice. A failure with the same reason changes nothing, so
// a notice already closed stays closed; a new reason replaces the entry in its place and shows it
// afresh.
void NoteSaveResult(const rex::SaveResult& result) {
  std::lock_guard lock(g_notice_mutex);
  const auto it = std::find_if(g_notices.begin(), g_notices.end(),
                               [&](const SaveNotice& n) { return n.file == result.file; });
  if (result.saved) {
    if (it != g_notices.end()) g_notices.erase(it);
    return;
  }
  if (it != g_notices.end() && it->reason == result.reason) return;
  SaveNotice notice{result.file, result.reason, notice_text(result)};
  if (it != g_notices.end()) {
    *it = std::move(notice);
  } else {
    g_notices.push_back(std::move(notice));
  }
}

// Includes notices still waiting for room on the screen.
std::vector<std::string> SaveNoticeTexts() {
  std::lock_guard lock(g_notice_mutex);
  std::vector<std::string> texts;
  for (const SaveNotice& n : g_notices)
    if (!n.dismissed) texts.push_back(n.text);
  return texts;
}

void SaveNoticeBox::OnDraw(ImGuiIO& io) {
  const float w = io.DisplaySize.x, h = io.DisplaySize.y;
  if (w <= 0 || h <= 0) return;
  // The foreground list: over the menus, which keep their focus and keys.
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  ImFont* font = MenuFont() ? MenuFont() : ImGui::GetFont();
  const float size = std::clamp(0.032f * h, 14.0f, 40.0f), pad = 0.5f * size;
  // At most 36 text heights wide, narrower to fit the window, and never below one text height, so
  // the wrap width stays positive in a tiny window.
  const float wrap = std::max(std::min(w - 4 * pad, 36 * size), size);
  const uint64_t now = now_ms();
  // The game's frame tick takes the clicks (CloseSaveNotice), except while
  // the PC menu has the mouse.
  const bool clicked = hooks::Shared().pc_menu_open && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
  std::lock_guard lock(g_notice_mutex);
  float y = pad;
  size_t shown = 0;
  // Every rectangle is cleared first because the loop below can stop early; a leftover one would
  // take clicks for a box no longer drawn.
  for (SaveNotice& n : g_notices) n.on_screen.reset();
  for (SaveNotice& n : g_notices) {
    if (n.dismissed) continue;
    if (!n.shown_at) {
      n.shown_at = now;
    } else if (now - *n.shown_at >= kNoticeShownMs) {
      // Marked rather than erased, so NoteSaveResult can still recognise a repeat of the same
      // failure.
      n.dismissed = true;
      continue;
    }
    if (++shown > kMostNoticesShown) break;
    // Every box is as wide as the widest text it wraps: one place on the
    // screen, whatever the file's name.
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrap, n.text.c_str());
    const ImVec2 a(std::floor((w - wrap) / 2 - pad), y);
    const ImVec2 b(a.x + wrap + 2 * pad, y + extent.y + 2 * pad);
    fg->AddRectFilled(a, b, kNoticeBand);
    fg->AddRect(a, b, kNoticeEdge, 0, 0, std::max(1.0f, 0.08f * size));
    fg->AddText(font, size, ImVec2(a.x + pad, a.y + pad), kNoticeText, n.text.c_str(), nullptr, wrap);
    // The false turns off clipping to the current ImGui window, which has nothing to do with this
    // box.
    if (clicked && ImGui::IsMouseHoveringRect(a, b, false)) n.dismissed = true;
    if (!n.dismissed) n.on_screen = NoticeBox{a.x, a.y, b.x, b.y};
    y = b.y + pad;
  }
}

// Closes at most one notice: the one under the click, or without a click the topmost drawn. False
// means that nothing was closed, and SaveNoticeKeysTick then does not hold the press back from the
// game.
bool CloseSaveNotice(std::optional<input::Point> click) {
  std::lock_guard lock(g_notice_mutex);
  for (SaveNotice& n : g_notices) {
    if (n.dismissed || !n.on_screen || (click && !n.on_screen->contains(*click))) continue;
    n.dismissed = true;
    n.on_screen.reset();
    rex::GetLogger("krnl")->info("TBNOTICE the notice of {} closed by {}", n.file.string(), click ? "a click" : "a key");
    return true;
  }
  return false;
}

// Passing an empty function brings the steady clock back.
void SetOverlayClockForTesting(std::function<uint64_t()> now) { clock_override() = std::move(now); }
void SetFrameTimeSourceForTesting(std::function<void(double, std::vector<double>&)> source) {
  frame_source() = std::move(source);
}
// The menu font and its atlas are left as they are.
void ResetOverlaysForTesting() {
  g_match_start_stamp = 0;
  g_lobby_screen_stamp = 0;
  g_fps = FrameRateText{};
  clock_override() = {};
  frame_source() = {};
  ResetSaveNoticeKeysForTesting();
  std::lock_guard lock(g_notice_mutex);
  g_notices.clear();
}

}  // namespace tb::menu

// The flag's low byte: the start flag being set.
TB_GUEST_SIGNED_FUNCTION(StampMatchStarting, uint32_t flag) {
  // Higher bits are ignored: 0x101 counts as set, 0x100 as clear.
  tb::menu::StampMatchStart((flag & 0xFF) != 0);
  (void)ctx;
  (void)base;
}
