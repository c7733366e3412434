// Screen 3: one model, in a version for each of the game's two looks,
// turning before a fixed camera while it fades in from black and out again;
// then the state byte hands over to screen 4.
#include <algorithm>

#include "core_matrix4/matrix4.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/model_display.h"
#include "stage_words/stage_words.h"
#include "players/option_bits.h"
#include "players/player_options.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "unplaced_zero.h"

using namespace tb;

namespace {

// Opens two models on entry, then draws one of them turning, under a quad whose strength follows a
// frame timer. Entering resets the state, timer, depth and angle that the draws rely on, so it has
// to come first. Each screen draw turns the timer into an alpha and hands it to DrawOpeningModel,
// which builds the matrices, advances the angle and lays the quad over the model. The timer and
// the angle are held by different conditions, so one can stop while the other runs.
constexpr uint32_t kNamedResourceSize = 272;
constexpr uint32_t kVerticalAxis = 'y';
constexpr int32_t kFadeFrames = 70, kFadeOutStart = 160;

// A model word left 0 by a failed allocation is tried again on the next enter;
// without the model's name there is nothing to open, and screen 3 fades
// over no model.
void open_model(PPCContext& ctx, uint8_t* base, be<uint32_t>& word, uint32_t name) {
  // A model already opened is kept, so entering the screen again does not allocate a second block.
  if (word != 0) return;
  if (name == 0) {
    NoteUnplacedZero(kOpeningModelNames, "kOpeningModelNames", "screen 3 shows no turning model");
    return;
  }
  const uint32_t block = slots::GameAlloc.Call(ctx, base, kNamedResourceSize);
  word = block != 0 ? slots::OpenNamedResource.Call(ctx, base, block, name, 0u) : 0;
}

int32_t clamp_alpha(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

TB_GUEST_SIGNED_FUNCTION(OpenFrontEndResources) {
  open_model(ctx, base, DisplayState(base).opening_model_default, Load32(base, kOpeningModelNames));
  open_model(ctx, base, DisplayState(base).opening_model_alternate, Load32(base, kOpeningModelNames + 4));
  DisplaySettings(base).state = 0;
  ModelDisplayState& s = DisplayState(base);
  s.lead_x = ImageFloat(base, kOpeningStartDepth);
  s.opening_angle = ImageFloat(base, kOpeningStartAngle);
  // Tests the stored bits, not the float. The angle has already been taken, so the note changes
  // nothing in the run.
  if (Load32(base, kOpeningStartAngle) == 0)
    NoteUnplacedZero(kOpeningStartAngle, "kOpeningStartAngle", "screen 3's turning model starts its turn facing 0");
  s.timer = 0;
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen03Draw) {
  ModelDisplayState& s = DisplayState(base);
  // Alternates between 0 and 1 before the state test, so it keeps flipping in states that draw
  // nothing.
  s.frame_parity = 1 - s.frame_parity;
  const uint8_t state = DisplaySettings(base).state;
  if (state != 0 && state != 1) return;
  const int32_t t = s.timer;
  const int32_t fade_in = clamp_alpha(t * 255 / kFadeFrames);
  // Above 255 until frame 160, hence the clamp. At 195 it is 255 - 127 = 128, and it first reaches
  // 0 at 230.
  const int32_t fade_out = clamp_alpha(255 + (kFadeOutStart - t) * 255 / kFadeFrames);
  // The two fades do not overlap: fade_in is full from frame 70, so the product equals whichever
  // one is moving. At frame 35 it is 127 * 255 / 255 = 127.
  const int32_t alpha = fade_in * fade_out / 255;
  // lead_x holds the start depth; its fraction is dropped because the depth is passed as an
  // integer.
  slots::DrawOpeningModel.Call(ctx, base, static_cast<int32_t>(static_cast<int32_t>(static_cast<float>(s.lead_x))),
                               static_cast<int32_t>(alpha));
  if (slots::FrameFlagByte.Call(ctx, base) == 0) DisplayState(base).timer = DisplayState(base).timer + 1;
  // Tests fade_out and not alpha, since alpha is also 0 on the first frame and would end the
  // screen at once.
  if (fade_out == 0) {
    DisplayState(base).timer = 0;
    // State 0 becomes 2 and 1 becomes 3; both fail the test at the top, so drawing stops while the
    // lowest bit is kept.
    DisplaySettings(base).state = static_cast<uint8_t>(state + 2);
  }
}

TB_GUEST_SIGNED_FUNCTION(DrawOpeningModel, int32_t depth, int32_t alpha) {
  slots::DisplayAspectFactor.Call(ctx, base);
  // The factor comes back in a guest register, so it is read before the next guest call can
  // overwrite it.
  const float aspect = static_cast<float>(ctx.f1.f64);
  ModelDisplaySettings& settings = DisplaySettings(base);
  // Set before the look point is worked out: that point is the eye plus an offset, so the camera
  // moves in depth without changing its direction.
  settings.opening_eye[2] = static_cast<float>(depth);
  const uint32_t projection = ParityHalf(base, offsetof(ModelDisplayState, opening_projection));
  const uint32_t view = ParityHalf(base, offsetof(ModelDisplayState, opening_view));
  const uint32_t turn = ParityHalf(base, offsetof(ModelDisplayState, matrix_a));
  slots::Matrix4Perspective.Call(ctx, base, projection, ImageFloat(base, kOpeningPerspective),
                                 ImageFloat(base, kOpeningPerspective + 4) * aspect, ImageFloat(base, kOpeningPerspective + 8), ImageFloat(base, kOpeningPerspective + 12));

  GuestFrame frame(ctx, 16 + 64 + 16);
  const uint32_t look = frame.locals();
  // Rounds the matrix up to 16 bytes, which the frame's last 16 bytes allow for. With locals at
  // 0x1008 it starts at 0x1020 and ends at 0x1060, inside the frame's end at 0x1068.
  const uint32_t model_view = (frame.locals() + 16 + 15) & ~15u;
  for (uint32_t i = 0; i < 3; ++i)
    StoreF32(base, look + 4 * i,
             static_cast<float>(DisplaySettings(base).opening_eye[i]) + DisplaySettings(base).opening_look_offset[i]);
  const uint32_t eye = kModelDisplaySettings + offsetof(ModelDisplaySettings, opening_eye);
  const uint32_t up = kModelDisplaySettings + offsetof(ModelDisplaySettings, opening_up);
  slots::Matrix4LookAt.Call(ctx, base, view, eye, up, look);

  slots::Matrix4RotationAxis.Call(ctx, base, turn, static_cast<uint8_t>(kVerticalAxis),
                                  static_cast<float>(DisplayState(base).opening_angle) * ImageFloat(base, kOpeningTurnScale));
  // The angle advances after its use, so the first frame shows the start angle. During a stage
  // switch the model is still drawn but stops turning.
  if (slots::StageSwitchInProgress.Call(ctx, base) == 0)
    DisplayState(base).opening_angle = DisplayState(base).opening_angle + ImageFloat(base, kOpeningTurnStep);
  slots::Matrix4MultiplySimd.Call(ctx, base, view, turn, model_view);

  // The look is read at each draw, so switching it swaps the model at once.
  const uint32_t model = Load8(base, kGraphicsMode) != 0 ? DisplayState(base).opening_model_default
                                                         : DisplayState(base).opening_model_alternate;
  // A model that did not open is skipped, while the quad below is still drawn and the fade runs
  // its course.
  if (model != 0) CallGuest(ctx, base, slots::DrawModelParts, {model, 0, model_view, projection, 1, 0});

  const float k0 = ImageFloat(base, kConstA80);
  // Drawn after the model so that it covers it. The last value is highest at alpha 0 and falls as
  // alpha rises, which uncovers the model.
  slots::DrawQuadPreset.Call(ctx, base, k0, k0, k0,
                             ImageFloat(base, kConstAD8) - static_cast<float>(alpha) * ImageFloat(base, kFadeAlphaScale));
}
