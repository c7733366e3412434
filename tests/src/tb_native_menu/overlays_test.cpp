// The overlays drawn over the game: backdrop bars and the window aspect,
// post effects, the match-start banner, the frame rate, the centre dot and
// the notices of failed saves.
#include <SDL.h>

#include <fstream>
#include <map>
#include <optional>

#include "consolelib/user_services.h"
#include "lobby_control/lobby_hooks.h"
#include "rex/cvar.h"
#include "rex/save_report.h"
#include "rex/ui/keybinds.h"
#include "support/app_harness.h"
#include "support/guest_bench.h"
#include "support/scratch_folder.h"
#include "game_hooks/game_hooks.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/input_script.h"
#include "tb_hooks/script_lines.h"
#include "tb_input/scripted_input.h"
#include "tb_app/app_services.h"
#include "tb_app/pause_menu_callbacks.h"
#include "tb_native_menu/backdrop_switch.h"
#include "tb_native_menu/overlays.h"
#include "ui_bench.h"

namespace {

using namespace tb;
using namespace tb::menu;
using tb::test::SettingOverride;
using tb::test::UiBench;

constexpr uint32_t kStage = 0x82423E00;
constexpr uint32_t kScreen = 0x8272B35C;
constexpr uint32_t kPlayers = 0x82F1FA98;
constexpr uint32_t kPlayer = 0x40300000;
constexpr ImU32 kRed = 0xFF2020D0, kBlue = 0xFFD02020;

std::string text(const char* name) { return rex::cvar::GetFlagByName(name).value_or(""); }

class OverlaysTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    ResetOverlaysForTesting();
    SetOverlayClockForTesting([this] { return now_; });
    std::filesystem::create_directories(folder_ / "resources");
    WriteU32(kStage, 90);
    WriteU32(kScreen, 26);
  }
  void TearDown() override {
    ResetOverlaysForTesting();
    GuestBench::TearDown();
  }
  // Pictures become textures of a software renderer made for the test.
  std::unique_ptr<BackdropBars> Bars() {
    return std::make_unique<BackdropBars>(
        &ui_.drawer(),
        [this](uint32_t w, uint32_t h, const uint8_t* rgba) {
          made_.push_back({w, h});
          pictures_[reinterpret_cast<void*>(made_.size())] = {w, h, std::vector<uint8_t>(rgba, rgba + 4 * w * h)};
          return reinterpret_cast<void*>(made_.size());
        },
        [](void*) {});
  }
  void Picture(const char* name, uint32_t w, uint32_t h, uint32_t colour) {
    std::ofstream(folder_ / "resources" / name, std::ios::binary) << UiBench::PngBytes(w, h, colour);
  }
  // The frame as the renderer would show it, with the pictures uploaded.
  SDL_Surface* Shot(int w, int h) {
    std::vector<SDL_Texture*> textures;
    SDL_Surface* s = ui_.Render(w, h, [&](SDL_Renderer* r, void* id) -> SDL_Texture* {
      const Pixels& p = pictures_.at(id);
      SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, int(p.w), int(p.h));
      SDL_UpdateTexture(t, nullptr, p.rgba.data(), int(p.w * 4));
      textures.push_back(t);
      return t;
    });
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    return s;
  }

  UiBench ui_;
  uint64_t now_ = 10000;
  test::ScratchFolder folder_;
  test::ProgramPathOverride program_{folder_ / "Tamberlyn Q88"};
  struct Made {
    uint32_t w, h;
  };
  struct Pixels {
    uint32_t w, h;
    std::vector<uint8_t> rgba;
  };
  std::vector<Made> made_;
  std::map<void*, Pixels> pictures_;
  SettingOverride aspect_x_{"present_aspect_x", "0"}, aspect_y_{"present_aspect_y", "0"},
      ratio_{"tb_screen_ratio", "auto"}, ready_{"tb_backdrop_ready", "true"}, letterbox_{"present_letterbox", "true"},
      fps_{"tb_show_fps", "false"}, dot_{"tb_center_dot", "false"}, postfx_{"postfx_enabled", "false"},
      window_aspect_{"tb_backdrop_window_aspect", "0"};
};

TEST_F(OverlaysTest, WideFrontEndWindowShowsSideBarsOfThe219Picture) {
  Picture("menu-backdrop-169.png", 32, 18, kBlue);
  Picture("menu-backdrop-219.png", 42, 18, kRed);
  auto bars = Bars();
  ui_.Frame({bars.get()}, 2560, 1080);
  EXPECT_NEAR(std::stod(text("tb_backdrop_window_aspect")), 2560.0 / 1080, 1e-5);
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(made_[0].w, 42u);  // g >= 2.05 takes the 21:9 picture
  const auto images = ui_.RectsOfColour(IM_COL32_WHITE);
  ASSERT_EQ(images.size(), 2u);
  // floor((2560 - 1920) / 2) + 1: one pixel over the picture's edge.
  EXPECT_EQ(images[0].x0, 0);
  EXPECT_EQ(images[0].x1, 321);
  EXPECT_EQ(images[1].x0, 2560 - 321);
  EXPECT_EQ(images[1].x1, 2560);
  EXPECT_EQ(images[1].y1, 1080);
  SDL_Surface* shot = Shot(2560, 1080);
  UiBench::Keep(shot, "backdrop_bars_2560x1080");
  EXPECT_EQ(UiBench::Pixel(shot, 100, 540), kRed);
  EXPECT_EQ(UiBench::Pixel(shot, 2500, 540), kRed);
  EXPECT_EQ(UiBench::Pixel(shot, 1280, 540) & 0xFFFFFF, 0x3C3C3Cu);  // the game's picture between them
  SDL_FreeSurface(shot);
}

// The picture is cropped to the window's shape: a window narrower than the
// picture loses the picture's sides, a wider one its top and bottom. The
// texture coordinates at the window's top-left corner show which.
TEST_F(OverlaysTest, TheBarsCropThePictureToTheWindowsShape) {
  Picture("menu-backdrop-219.png", 42, 18, kRed);
  const float q = 42.0f / 18;
  struct Case {
    float w;
    float u, v;  // at the top-left corner
  };
  for (const Case& c : {Case{2376, (1 - 2.2f / q) / 2, 0}, Case{2560, 0, (1 - q / (2560.0f / 1080)) / 2}}) {
    auto bars = Bars();
    ui_.Frame({bars.get()}, c.w, 1080);
    ASSERT_EQ(ui_.RectsOfColour(IM_COL32_WHITE).size(), 2u) << c.w;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui_.drawer().context());
    std::optional<ImVec2> corner;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int n = 0; n < data->CmdListsCount; ++n)
      for (const ImDrawVert& v : data->CmdLists[n]->VtxBuffer)
        if (v.col == IM_COL32_WHITE && v.pos.x == 0 && v.pos.y == 0) corner = v.uv;
    ImGui::SetCurrentContext(previous);
    ASSERT_TRUE(corner) << c.w;
    EXPECT_NEAR(corner->x, c.u, 1e-4) << c.w;
    EXPECT_NEAR(corner->y, c.v, 1e-4) << c.w;
  }
}

TEST_F(OverlaysTest, NoBarsWhereTheTargetIsNotWiderOrOutsideTheBackdropScreens) {
  Picture("menu-backdrop.png", 32, 18, kBlue);
  struct Case {
    float w, h;
    const char* ratio;
    int32_t screen;
    const char* aspect;
  };
  const Case cases[] = {
      {1280, 720, "auto", 26, "1.777778"},   // the picture's own shape
      {1280, 720, "4:3", 26, "1.777778"},    // a narrower target
      {2560, 1080, "auto", 12, "2.370370"},  // bars wanted, but screen 12 keeps the game's backdrop
  };
  for (const Case& c : cases) {
    auto bars = Bars();
    SettingOverride ratio("tb_screen_ratio", c.ratio);
    WriteU32(kScreen, static_cast<uint32_t>(c.screen));
    ui_.Frame({bars.get()}, c.w, c.h);
    EXPECT_EQ(text("tb_backdrop_window_aspect"), c.aspect) << c.w << " " << c.ratio << " " << c.screen;
    EXPECT_TRUE(ui_.RectsOfColour(IM_COL32_WHITE).empty()) << c.w << " " << c.ratio << " " << c.screen;
  }
}

TEST_F(OverlaysTest, ScanlinesEveryThirdRowAndNoVignetteBelowItsThreshold) {
  SettingOverride on("postfx_enabled", "true"), scan("postfx_scanlines", "1"), vignette("postfx_vignette", "0.0005");
  PostFxOverlay overlay(&ui_.drawer());
  ui_.Frame({&overlay}, 1280, 720);
  const auto lines = ui_.RectsOfColour(IM_COL32(0, 0, 0, 179));
  ASSERT_EQ(lines.size(), 240u);
  EXPECT_EQ(lines[1].y0, 3);
  EXPECT_EQ(lines[1].y1 - lines[1].y0, 1);
  EXPECT_EQ(ui_.VertexCount(), 240 * 4);  // nothing but the lines
  SettingOverride off("postfx_enabled", "false");
  ui_.Frame({&overlay}, 1280, 720);
  EXPECT_EQ(ui_.VertexCount(), 0);
}

// The vignette darkens each edge by its strength, nothing at the middle.
TEST_F(OverlaysTest, TheVignetteDarkensTheEdgesByItsStrengthAndLeavesTheMiddle) {
  SettingOverride on("postfx_enabled", "true"), scan("postfx_scanlines", "0");
  PostFxOverlay overlay(&ui_.drawer());
  const struct {
    const char* strength;
    int top, corner;  // the red of the top edge's middle and of the corner, over grey 60
  } cases[] = {{"1", 0, 0}, {"2", 0, 0}, {"0.5", 30, 15}};
  for (const auto& c : cases) {
    SettingOverride vignette("postfx_vignette", c.strength);
    ui_.Frame({&overlay}, 1280, 720);
    SDL_Surface* shot = Shot(1280, 720);
    EXPECT_NEAR(int(UiBench::Pixel(shot, 640, 0) & 0xFF), c.top, 2) << c.strength;
    for (const auto& [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 719}, {1279, 719}})
      EXPECT_NEAR(int(UiBench::Pixel(shot, x, y) & 0xFF), c.corner, 2) << c.strength << " at " << x << "," << y;
    EXPECT_NEAR(int(UiBench::Pixel(shot, 640, 290) & 0xFF), 58, 2) << c.strength << ": the band fades to nothing";
    EXPECT_EQ(UiBench::Pixel(shot, 640, 360) & 0xFFFFFF, 0x3C3C3Cu) << c.strength;
    EXPECT_EQ(UiBench::Pixel(shot, 640, 719) & 0xFF, UiBench::Pixel(shot, 640, 0) & 0xFF) << c.strength;
    EXPECT_EQ(UiBench::Pixel(shot, 1279, 360) & 0xFF, UiBench::Pixel(shot, 0, 360) & 0xFF) << c.strength;
    SDL_FreeSurface(shot);
  }
  // Four bands from just past the strength the effect starts at (below it,
  // or at it, the bands would be wholly clear anyway).
  for (const auto& [strength, vertices] : {std::pair{"0.001", 0}, {"0.002", 16}}) {
    SettingOverride vignette("postfx_vignette", strength);
    ui_.Frame({&overlay}, 1280, 720);
    EXPECT_EQ(ui_.VertexCount(), vertices) << strength;
  }
}

// Once the match starts, a band across the middle of the screen says so, and
// in play the centre dot sits at the screen's middle.
TEST_F(OverlaysTest, TheStartBannerAndTheCentreDotShowAtTheMiddle) {
  auto bars = Bars();
  WriteU32(kScreen, 31);
  LobbyScreenTick(base());
  Call(slots::StampMatchStarting, {1});
  now_ += 501;
  ui_.Frame({bars.get()}, 1280, 720);
  const auto band = ui_.RectsOfColour(0xC8000000);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_NEAR(band[0].x0, 0, 0.01);
  EXPECT_NEAR(band[0].x1, 1280, 0.01);
  EXPECT_NEAR(band[0].y0, 312.48, 0.01);  // a band 2.2 text heights tall, the text 6% of the height
  EXPECT_NEAR(band[0].y1, 407.52, 0.01);
  const auto glyphs = ui_.RectsOfColour(0xFFB4DEEC);
  ASSERT_GT(glyphs.size(), 10u);
  float x0 = 1e9f, x1 = 0, y0 = 1e9f, y1 = 0;
  for (const auto& g : glyphs) x0 = std::min(x0, g.x0), x1 = std::max(x1, g.x1), y0 = std::min(y0, g.y0), y1 = std::max(y1, g.y1);
  EXPECT_NEAR((x0 + x1) / 2, 640, 4);
  EXPECT_NEAR((y0 + y1) / 2, 360, 8);
  EXPECT_GT(y0, band[0].y0);
  EXPECT_LT(y1, band[0].y1);

  SettingOverride dot("tb_center_dot", "true");
  WriteU32(kStage, 20);
  WriteU32(kScreen, 26);
  LobbyScreenTick(base());
  WriteU32(kPlayers, kPlayer);
  ui_.Frame({bars.get()}, 1280, 720);
  EXPECT_TRUE(ui_.RectsOfColour(0xC8000000).empty());
  SDL_Surface* shot = Shot(1280, 720);
  EXPECT_GT(UiBench::Pixel(shot, 640, 360) & 0xFF, 200u) << "the white dot";
  EXPECT_LT(UiBench::Pixel(shot, 640, 357) & 0xFF, 60u) << "its dark rim, 3 pixels out";
  EXPECT_EQ(UiBench::Pixel(shot, 640, 355) & 0xFFFFFF, 0x3C3C3Cu);
  SDL_FreeSurface(shot);
}

TEST_F(OverlaysTest, BannerComesHalfASecondAfterTheLastLobbyFrame) {
  WriteU32(kScreen, 31);
  LobbyScreenTick(base());
  Call(slots::StampMatchStarting, {0x100});  // low byte clear: no start
  now_ += 600;
  EXPECT_FALSE(MatchStartingElapsed());
  now_ -= 600;
  Call(slots::StampMatchStarting, {1});
  now_ += 400;
  EXPECT_FALSE(MatchStartingElapsed());
  now_ += 100;  // 500 ms: not yet
  EXPECT_FALSE(MatchStartingElapsed());
  now_ += 1;
  EXPECT_TRUE(MatchStartingElapsed());
  now_ += 29499;  // 30 s after the request
  EXPECT_FALSE(MatchStartingElapsed());
  // Frames on another screen take the banner away.
  now_ -= 29499;
  WriteU32(kScreen, 26);
  LobbyScreenTick(base());
  EXPECT_FALSE(MatchStartingElapsed());
}

TEST_F(OverlaysTest, FrameRateSitsTopRightAndChangesAtMostTwiceASecond) {
  SettingOverride fps("tb_show_fps", "true");
  double frame_ms = 16.0;
  SetFrameTimeSourceForTesting([&](double, std::vector<double>& out) { out.assign(30, frame_ms); });
  auto bars = Bars();
  auto text_extent = [&] {
    const auto glyphs = ui_.RectsOfColour(0xFFB4DEEC);
    float x0 = 1e9f, x1 = 0;
    for (const auto& g : glyphs) x0 = std::min(x0, g.x0), x1 = std::max(x1, g.x1);
    return std::make_pair(x0, x1);
  };
  ui_.Frame({bars.get()}, 1280, 720);
  const auto first = text_extent();
  EXPECT_LT(first.second, 1280 - 0.6f * 21.6f + 1);  // e = 0.03 x 720
  EXPECT_GT(first.second, 1280 - 0.6f * 21.6f - 4);
  frame_ms = 8.0;  // "125 FPS" is wider than "62 FPS"
  now_ += 499;
  ui_.Frame({bars.get()}, 1280, 720);
  EXPECT_EQ(text_extent().first, first.first);
  now_ += 1;
  ui_.Frame({bars.get()}, 1280, 720);
  EXPECT_LT(text_extent().first, first.first);
}

TEST_F(OverlaysTest, CentreDotOnlyInNormalPlay) {
  SettingOverride dot("tb_center_dot", "true");
  WriteU32(kPlayers, kPlayer);
  struct Case {
    const char* what;
    int32_t stage;
    uint32_t pause, aim, view_mode;
    bool shown;
  };
  const Case cases[] = {{"play", 63, 0, 0, 0, true},     {"front end", 90, 0, 0, 0, false},
                        {"stage 64", 64, 0, 0, 0, false}, {"paused", 20, 1, 0, 0, false},
                        {"aiming", 20, 0, 1, 0, false},   {"other view", 20, 0, 0, 2, false}};
  for (const Case& c : cases) {
    WriteU32(kStage, static_cast<uint32_t>(c.stage));
    WriteU32(0x82F1E70C, c.pause);
    WriteU32(kPlayer + 556, c.aim);
    WriteU32(kPlayer + 128, c.view_mode);
    EXPECT_EQ(CentreDotVisible(), c.shown) << c.what;
  }
  SettingOverride off("tb_center_dot", "false");
  WriteU32(kStage, 20);
  WriteU32(0x82F1E70C, 0);
  WriteU32(kPlayer + 556, 0);
  WriteU32(kPlayer + 128, 0);
  EXPECT_FALSE(CentreDotVisible());
}

// The notices of failed saves, with the real writers behind them and the
// handler the menu module hands the app; clicks and keys reach them through
// the game's frame tick, from a scripted window of the drawer's size.
class SaveNoticeTest : public OverlaysTest {
 protected:
  void SetUp() override {
    OverlaysTest::SetUp();
    ASSERT_TRUE(Services().note_save_result);
    rex::SetSaveResultHandler(Services().note_save_result);
    user_services::SetContentRoot(folder_ / "content");
    hooks::ResetInputHooksForTesting();
    input_.client = input::Size{1920, 1080};
    input_.captured = true;  // mouse look's capture, as on the front end by default
    input::SetInputSource(&input_);
  }
  void TearDown() override {
    input::SetInputSource(nullptr);
    hooks::ResetInputHooksForTesting();
    rex::SetSaveResultHandler({});
    user_services::SetContentRoot({});
    OverlaysTest::TearDown();
  }
  std::vector<test::DrawnRect> Frame() {
    ui_.Frame({&box_}, 1920, 1080);
    return ui_.RectsOfColour(kBand);
  }
  // One pass of the pad poll's tick from an idle pad 0; its buttons after.
  uint16_t Tick() {
    hooks::Pad0(base()) = {};
    EXPECT_FALSE(Call(slots::tb_inject_keyboard).stopped);
    return hooks::Pad0(base()).buttons;
  }
  // The left button down and up at (x, y): whether the game saw it (the
  // left trigger it drives), and a frame after.
  bool Click(float x, float y) {
    input_.pointer = input::Point{static_cast<int>(x), static_cast<int>(y)};
    input_.Hold(rex::ui::vk::kLButton);
    Tick();
    const bool seen = hooks::Pad0(base()).left_trigger != 0;
    input_.Hold(rex::ui::vk::kLButton, false);
    Tick();
    Frame();
    return seen;
  }
  bool SaveGame(const std::vector<uint8_t>& bytes = {1}) {
    return user_services::WriteContentFile(kXuid, "SAVEGAME", "SAVEDATA", bytes);
  }

  input::ScriptedInput input_;
  static constexpr ImU32 kBand = IM_COL32(70, 12, 12, 235);
  static constexpr uint64_t kXuid = 0xE000000000000001ull;
  SaveNoticeBox box_{&ui_.drawer()};
  std::filesystem::path settings_ = folder_ / "tb.toml";
  std::filesystem::path game_ = folder_ / "content" / "E000000000000001" / "SAVEGAME" / "SAVEDATA";
};

TEST_F(SaveNoticeTest, AFailedSettingsSaveShowsOneNoticeUntilASaveGoesThrough) {
  std::filesystem::create_directory(settings_);
  SaveSettingsFile();
  SaveSettingsFile();
  const auto texts = SaveNoticeTexts();
  ASSERT_EQ(texts.size(), 1u) << "the same failure again adds no notice";
  EXPECT_EQ(texts[0], "Your settings could not be saved\n" + settings_.string() + "\nIs a directory\nClick to close");
  const auto bands = Frame();
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_LT(bands[0].y1, 1080 / 3) << "at the top of the screen";
  EXPECT_NEAR((bands[0].x0 + bands[0].x1) / 2, 960, 1);
  SDL_Surface* shot = Shot(1920, 1080);
  UiBench::Keep(shot, "save_notice_1920x1080");
  SDL_FreeSurface(shot);
  std::filesystem::remove(settings_);
  SaveSettingsFile();
  EXPECT_TRUE(SaveNoticeTexts().empty()) << "the save went through";
  EXPECT_TRUE(Frame().empty());
}

TEST_F(SaveNoticeTest, EachFileAndReasonHasOneNoticeAndTheBoxDrawsEach) {
  std::filesystem::create_directories(game_);
  EXPECT_FALSE(SaveGame());
  EXPECT_FALSE(SaveGame());
  std::filesystem::create_directory(settings_);
  SaveSettingsFile();
  auto texts = SaveNoticeTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Your saved game could not be saved\n" + game_.string() + "\nIs a directory\nClick to close");
  EXPECT_EQ(Frame().size(), 2u);
  // Another reason for the same file takes its notice's place.
  rex::ReportNotSaved(user_services::kSavedGameName, game_, ENOSPC);
  texts = SaveNoticeTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("\nNo space left on device\n"), std::string::npos) << texts[0];
  std::filesystem::remove(game_);
  EXPECT_TRUE(SaveGame());
  texts = SaveNoticeTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("settings"), std::string::npos);
}

TEST_F(SaveNoticeTest, TwoNoticesShowAtOnceAndTheNextWhenOneGoes) {
  for (const char* name : {"a", "b", "c"}) rex::ReportNotSaved("profile", folder_ / name, EACCES);
  ASSERT_EQ(SaveNoticeTexts().size(), 3u);
  const auto bands = Frame();
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_LT(bands[0].y1, bands[1].y0);
  EXPECT_LT(bands[1].y1, 1080 / 2) << "the notices leave the middle of the screen free";
  Click((bands[0].x0 + bands[0].x1) / 2, (bands[0].y0 + bands[0].y1) / 2);
  EXPECT_EQ(Frame().size(), 2u);
  const auto texts = SaveNoticeTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Your profile could not be saved\n" + (folder_ / "b").string() + "\nPermission denied\nClick to close");
}

TEST_F(SaveNoticeTest, ANoticeGoesOnAClickOnItOrAMinuteAfterItFirstShowed) {
  std::filesystem::create_directory(settings_);
  SaveSettingsFile();
  now_ += 3600000;  // noted long before a frame drew it
  auto bands = Frame();
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_TRUE(Click(bands[0].x1 + 10, bands[0].y1 + 10)) << "a click beside it is the menu's";
  ASSERT_EQ(SaveNoticeTexts().size(), 1u) << "a click beside it";
  EXPECT_FALSE(Click((bands[0].x0 + bands[0].x1) / 2, (bands[0].y0 + bands[0].y1) / 2)) << "the notice's alone";
  EXPECT_TRUE(SaveNoticeTexts().empty());
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(Click((bands[0].x0 + bands[0].x1) / 2, (bands[0].y0 + bands[0].y1) / 2)) << "no notice there now";
  SaveSettingsFile();
  EXPECT_TRUE(SaveNoticeTexts().empty()) << "dismissed, the same failure stays told";

  std::filesystem::create_directories(game_);
  SaveGame();
  Frame();
  now_ += 59999;
  EXPECT_EQ(Frame().size(), 1u);
  now_ += 1;
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(SaveNoticeTexts().empty());
}

// Return, Escape and the choose key (E) close the top notice shown, the
// press kept from the game until every key is up: none of the choose key's
// A, Return's Start or Escape's back reaches the menu under it. A key held
// since before the notice showed, or pressed before any frame drew it,
// closes nothing.
TEST_F(SaveNoticeTest, ReturnEscapeOrTheChooseKeyClosesTheTopNotice) {
  namespace vk = rex::ui::vk;
  SettingOverride choose("tb_key_a", "E");
  for (const int key : {vk::kReturn, vk::kEscape, int('E')}) {
    SCOPED_TRACE(key);
    ResetOverlaysForTesting();
    SetOverlayClockForTesting([this] { return now_; });
    rex::ReportNotSaved("profile", folder_ / "a", EACCES);
    input_.Hold(key);
    EXPECT_NE(Tick(), 0) << "no notice drawn yet: the press is the game's";
    Frame();
    EXPECT_NE(Tick(), 0) << "held on from before: still the game's";
    input_.Hold(key, false);
    Tick();
    rex::ReportNotSaved("profile", folder_ / "b", EACCES);
    Frame();
    input_.Tap(key);
    EXPECT_EQ(Tick(), 0);
    ASSERT_EQ(SaveNoticeTexts().size(), 1u);
    EXPECT_NE(SaveNoticeTexts()[0].find((folder_ / "b").string()), std::string::npos) << "the top one went";
    input_.Hold(key);
    EXPECT_EQ(Tick(), 0) << "down again before a frame let go of it: still the notice's";
    input_.Hold(key, false);
    Tick();
    input_.Hold(key);
    EXPECT_EQ(Tick(), 0) << "closes the next";
    EXPECT_TRUE(SaveNoticeTexts().empty());
    input_.Hold(key, false);
    EXPECT_EQ(Tick(), 0);
    input_.Hold(key);
    EXPECT_NE(Tick(), 0) << "no notice: the game's again";
    input_.Hold(key, false);
  }
}

// A click that comes while a frame runs, after the notices have looked (as
// the input script presses the button, or the desktop's event comes in
// late), waits for the next frame's look: the notice takes it, and the game
// never sees it.
TEST_F(SaveNoticeTest, AClickThatComesInTheMiddleOfAFrameIsTheNoticesAlone) {
  rex::ReportNotSaved("profile", folder_ / "a", EACCES);
  const auto bands = Frame();
  ASSERT_EQ(bands.size(), 1u);
  input_.captured = false;
  const input::Point on_it{static_cast<int>((bands[0].x0 + bands[0].x1) / 2),
                           static_cast<int>((bands[0].y0 + bands[0].y1) / 2)};
  auto& script = hooks::ScriptHooks();
  const auto kept = script.button;
  script.button = [&](uint8_t, bool down) {
    input_.pointer = on_it;  // the menus' cursor may have put it elsewhere
    input_.Hold(rex::ui::vk::kLButton, down);
    return true;
  };
  hooks::ApplyScriptLine(hooks::ParseScriptLine("BUTTON=Left,2"));
  bool seen = false;
  for (int frame = 0; frame < 12; ++frame) {
    Tick();
    seen = seen || hooks::Pad0(base()).left_trigger != 0;
  }
  script.button = kept;
  EXPECT_FALSE(input_.keys[rex::ui::vk::kLButton]) << "the script let go";
  EXPECT_FALSE(seen) << "the game saw the notice's click";
  EXPECT_TRUE(SaveNoticeTexts().empty());
}

// A click takes the notice under the pointer the menus' cursor follows,
// captured or not, except on a stage under mouse look's capture, where it
// fires; the keys close a notice there. With the PC menu open its drawer's
// click does.
TEST_F(SaveNoticeTest, AClickOnANoticeIsTheNoticesOutsideAStagesCapture) {
  rex::ReportNotSaved("profile", folder_ / "a", EACCES);
  auto bands = Frame();
  ASSERT_EQ(bands.size(), 1u);
  const float x = (bands[0].x0 + bands[0].x1) / 2, y = (bands[0].y0 + bands[0].y1) / 2;
  WriteU32(kStage, 9);
  EXPECT_TRUE(Click(x, y)) << "a shot";
  EXPECT_EQ(SaveNoticeTexts().size(), 1u);
  input_.captured = false;
  EXPECT_FALSE(Click(x, y)) << "mouse look off: the pointer is the desktop's";
  EXPECT_TRUE(SaveNoticeTexts().empty());

  rex::ReportNotSaved("profile", folder_ / "b", EACCES);
  Frame();
  hooks::Shared().pc_menu_open = true;
  Click(x, y);
  EXPECT_EQ(SaveNoticeTexts().size(), 1u) << "the PC menu's click is the drawer's";
  ui_.MoveTo(x, y);
  Frame();
  ui_.Button(rex::ui::vk::kLButton, true);
  Frame();
  ui_.Button(rex::ui::vk::kLButton, false);
  EXPECT_TRUE(Frame().empty());
}

}  // namespace
