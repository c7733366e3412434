// The view model of the in-game menu: the player's extra animated model
// brought in front of the camera, its three dial hands turned by the stage
// clock, then the menu page on its face after a depth clear, so the model
// never hides the menu.
#include "character_models/animated_model.h"
#include "character_models/character_models.h"
#include "console_d3d/console_d3d.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "game_items/items.h"
#include "tb_pch/slot_named.h"
#include "game_pools/pools.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_model_pass.h"
#include "player_control/held_item_model.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "image_constants.h"

using namespace tb;
namespace tb {
namespace {

// Player record fields.
constexpr uint32_t kModelHeaderSlot = 1;

// Image constants and game words.
constexpr uint32_t kDialSeconds = 0x82003CCC;
constexpr uint32_t kDialHourA = 0x82003CD0;
constexpr uint32_t kDialHourB = 0x82003CD4;
constexpr uint32_t kDialHours = 0x82003CC4;
constexpr uint32_t kMenuScale = 0x82424584;  // game word

constexpr int32_t kMenuOpenA = 5, kMenuOpenB = 12;
constexpr uint32_t kOpenLightColour = 205;
constexpr uint32_t kClearDepthOnly = 16;

// Guest frame: the pose record and the matrices and vectors the routines fill.
constexpr uint32_t kPose = 0x00, kRoot = 0x40, kAnglesA = 0x80, kQuatA = 0x90, kAnglesB = 0xA0, kQuatB = 0xB0,
                   kQuatBlend = 0xC0, kIdentity = 0x100, kBlended = 0x140, kMenu = 0x180, kTilt = 0x1C0,
                   kMenuOut = 0x200, kFrameSize = 0x240;

float image(const uint8_t* base, uint32_t a) { return ImageFloat(base, a); }

// The pose record as the animation update and the node walk each read it.
void fill_pose(uint8_t* base, uint32_t pose, uint32_t root, uint32_t parts, bool walk, uint32_t light) {
  for (uint32_t i = 0; i < 48; i += 4) Store32(base, pose + i, 0);
  auto& p = View<ModelDrawContext>(base, pose);
  p.base_matrix = root;
  p.word4 = walk ? 0 : 1;
  p.flags = 3;
  p.part_matrices = parts;
  if (walk) {
    p.light_kind = 4;
    p.light = light;
  }
}

// An angle below zero raised by whole turns. A turn that is not positive
// would never get there; the angle is then left as it is.
float raised(const uint8_t* base, float angle) {
  const float zero = image(base, kConstA80), turn = image(base, kFullTurnRadians);
  if (!(turn > zero)) return angle;
  while (angle < zero) angle += turn;
  return angle;
}

struct DialAngles {
  float seconds, minutes, hours;
};

DialAngles dial_angles(const uint8_t* base) {
  const int32_t t = TruncToInt(LoadF32(base, tb::kFloatClock));
  const int32_t a = t % 60, q = t / 60;
  const int32_t b = q % 60, c = (q / 60) % 60, h = (q / 3600) % 12;
  const float sixty = image(base, kConst19B0);
  const float sa = image(base, kDialSeconds) * (static_cast<float>(a) * sixty + static_cast<float>(b));
  const float mb = sa * sixty - image(base, kConst3CC8) * static_cast<float>(c);
  const float hc =
      (sa * image(base, kDialHourA) + mb * image(base, kDialHourB)) - image(base, kDialHours) * static_cast<float>(h);
  return {raised(base, sa), raised(base, mb), raised(base, hc)};
}

uint32_t node_offset(const uint8_t* base, uint32_t list, uint32_t index) {
  return Load32(base, Load32(base, list + 4 * index) + 4);
}

// Matrix 0 of the parts moves from its animated pose toward the target
// point and the upright rotation as the frame runs, then takes the scale.
void blend_root(PPCContext& ctx, uint8_t* base, const PlayerRecord& p, uint32_t frame_base, uint32_t list,
                uint32_t root) {
  float t = p.arm_model.current.frame * image(base, kConst3724);
  if (t > image(base, kConstAD8)) t = image(base, kConstAD8);
  const float s = p.arm_model.scale;
  const uint32_t offset = node_offset(base, list, 0);
  const auto& o = View<Vec3>(base, offset);
  const float ox = o.x, oy = o.y, oz = o.z;
  const float target[3] = {p.root_target[0] - s * ox, p.root_target[1] + s * oz, p.root_target[2] - s * oy};
  for (uint32_t i = 0; i < 3; ++i) {
    const float from = LoadF32(base, root + 48 + 4 * i);
    StoreF32(base, frame_base + kBlended + 4 * i, from + (target[i] - from) * t);
  }
  slots::Matrix4Identity.Call(ctx, base, frame_base + kIdentity);
  slots::MatrixFacingDirection.Call(ctx, base, root, frame_base + kAnglesA);
  slots::MatrixFacingDirection.Call(ctx, base, frame_base + kIdentity, frame_base + kAnglesB);
  slots::MatrixFromEulerAnglesAlt.Call(ctx, base, frame_base + kAnglesA, frame_base + kQuatA);
  slots::MatrixFromEulerAnglesAlt.Call(ctx, base, frame_base + kAnglesB, frame_base + kQuatB);
  slots::QuaternionBlendLinear.Call(ctx, base, frame_base + kQuatA, frame_base + kQuatB);
  slots::QuaternionSlerp.Call(ctx, base, frame_base + kQuatA, frame_base + kQuatB, t, frame_base + kQuatBlend);
  slots::MatrixFromQuaternion.Call(ctx, base, frame_base + kQuatBlend, root);
  slots::MatrixSetTranslation.Call(ctx, base, frame_base + kBlended, root);
  slots::MatrixScale3x3.Call(ctx, base, s, root);
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ViewModelRenderPass) {
  const uint32_t player = CurrentPlayerAddress(base);
  auto& pl = View<PlayerRecord>(base, player);
  const int32_t overlay = pl.menu_state;
  if (overlay == 0) return;
  pl.menu_drawn = 0;
  if (pl.menu_shown == 0) return;
  pl.menu_drawn = 1;

  GuestFrame frame(ctx, kFrameSize);
  const uint32_t f = frame.locals();
  const uint32_t model = player + static_cast<uint32_t>(offsetof(PlayerRecord, arm_model)), root = f + kRoot;
  const uint32_t header = slots::HandModelRecord.Call(ctx, base, kModelHeaderSlot);
  const auto& model_header = View<ModelHeader>(base, header);
  const uint32_t list = model_header.special_nodes;
  const uint32_t state = slots::ModelNodeState.Call(ctx, base, model, Load32(base, list + 12));
  Store32(base, state, pl.listed_node_word);

  // The root in front of the camera, turned with the player's heading.
  const float a = pl.model_offset_copy[0], b = pl.model_offset_copy[1];
  const float d = pl.model_offset_copy[2] - image(base, kConst389C);
  const float c = pl.facing_x, s = pl.facing_z;
  auto& blended = View<Vec3>(base, f + kBlended);
  blended.x = (pl.position[0] + d * c) - a * s;
  blended.y = pl.position[1] + b;
  blended.z = (pl.position[2] + d * s) + a * c;
  const float heading = (image(base, kFullTurnDegrees) - pl.yaw) * image(base, kDegreesToRadians);
  slots::MatrixRotationYTranslation.Call(ctx, base, f + kBlended, heading, root);
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);
  slots::MatrixMultiplyInPlace.Call(ctx, base, view, root);

  const uint32_t parts_count = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(model_header.part_matrix_count.get()))) &
                               0x03FFFFFFu;
  const uint32_t parts = slots::CurrentPoolAlloc.Call(ctx, base, parts_count * 64);
  fill_pose(base, f + kPose, root, parts, false, 0);
  slots::ModelNodeDrawStep.Call(ctx, base, model, header, 4u);
  slots::AnimUpdateMatrices.Call(ctx, base, f + kPose, model);

  blend_root(ctx, base, pl, f, list, parts);

  const DialAngles dials = dial_angles(base);
  const float angles[3] = {dials.hours, dials.minutes, dials.seconds};
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t hand = parts + 64 * (i + 1);
    slots::MatrixRotationYTranslation.Call(ctx, base, node_offset(base, list, i), angles[i], hand);
    slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, parts, hand);
  }

  const bool menu_open = overlay == kMenuOpenA || overlay == kMenuOpenB;
  const uint32_t light = menu_open ? kOpenLightColour : Load32(base, player + static_cast<uint32_t>(offsetof(PlayerRecord, start_bytes)));
  fill_pose(base, f + kPose, root, parts, true, light);
  slots::ModelWalkNodes.Call(ctx, base, f + kPose, model);

  if (pl.menu_drawn != 0) {
    slots::DrawModel.Call(ctx, base, model, 0u, 255u, 1u, 0u, 0u, 0u);
    slots::DrawModel.Call(ctx, base, model, 1u, 255u, 1u, 0u, 0u, 0u);
    ctx.f1.f64 = image(base, kConstAD8);
    CallGuest(ctx, base, slots::D3DDevice_Clear,
              {Load32(base, kRenderDeviceWord), 0, 0, kClearDepthOnly, 0, 0, 0, 0});
  }

  // The menu plane: tilted about its own x axis at the third dial's point,
  // in the root's frame, its columns scaled.
  slots::MatrixTranslation.Call(ctx, base, node_offset(base, list, 2), f + kMenu);
  slots::Matrix4RotationAxis.Call(ctx, base, f + kTilt, static_cast<uint8_t>('x'), image(base, kImageHalfPi));
  slots::Matrix4MultiplySimd.Call(ctx, base, f + kMenu, f + kTilt, f + kMenu);
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, parts, f + kMenu);
  const float k = LoadF32(base, kMenuScale);
  slots::Matrix4PostScale.Call(ctx, base, f + kMenu, f + kMenu, k, k, k);
  slots::MatrixCopyTo.Call(ctx, base, f + kMenu, f + kMenuOut);
  // The watch menu's drawing stands with the menus, above the player's control.
  static const rex::GuestFunctionSlot& menu_draw = SlotNamed("InGameMenuDrawDispatch");
  CallGuest(ctx, base, menu_draw, {f + kMenuOut, menu_open ? 1u : 0u});
}
