// The loose pieces that held items throw out: started at the item with a
// random kick and spin, moved under gravity each tick until they drop below
// their floor (one landing sound per frame at most) and drawn from the pool.
#include <cmath>

#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "players/player_record.h"
#include "player_control/hand_effects.h"
#include "players/hand_items.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "player_control/hand_effect_pieces.h"
#include "player_control/scene_steps.h"
#include "players/record_accessors.h"
#include "game_state.h"
#include "image_constants.h"

using namespace tb;
namespace tb {
namespace {

constexpr uint32_t kPieceSourceTag = kUnplacedBase + 0xC800;  // source-file text kept with the sound
constexpr uint32_t kLandSound = 122;
constexpr uint32_t kLandSoundLine = 6919;
constexpr int32_t kHandStateNoLandSound = 2;

constexpr uint32_t kSubTickScale = 0x82003730;
// Kick of the small-calibre items and of the rest: x = -(r a + b), y = r c + d.
constexpr uint32_t kKickSmall[4] = {0x82003740, 0x8200373C, 0x82003738, 0x82003734};
// The entries are image addresses read through ImageFloat when a piece starts, not the numbers
// themselves; entries 0 and 1 feed x, 2 and 3 feed y.
constexpr uint32_t kKickOther[4] = {0x8200375C, 0x82003758, 0x82003754, 0x82003750};

constexpr uint32_t kHandMatrix = offsetof(hands::HandBlock, world_matrix);  // world-space item matrix
constexpr uint32_t kHandPosition = kHandMatrix + offsetof(Matrix4x4, m[3]);  // its translation
constexpr uint32_t kHandPreviousPosition =
    offsetof(hands::HandBlock, previous_world) + offsetof(Matrix4x4, m[3]);  // last frame's translation
// Adding 4 * hand and the current player's address gives the word that holds the model header of
// the item in that hand.
constexpr uint32_t kHandModelHeaders =
    items::kPlayerHandSlots + offsetof(items::HandModelSlots, model_record);  // PlayerRecord + 4 hand
constexpr uint32_t kInfoEjectModel = 40;

constexpr uint32_t kRecordOrientation = offsetof(HandEffectRecord, orientation);
constexpr uint32_t kRecordSpin = offsetof(HandEffectRecord, spin);

float frame_step_float(const uint8_t* base) { return LoadF32(base, kFrameStepFloat); }
int32_t frame_step(const uint8_t* base) { return int32_t(Load32(base, kFrameStep)); }

// Two draws make one 32-bit number: bit 0 comes from the first and the upper bits from the second.
// Draws of 7 and 5 give 1 + 10 = 11. Doubling drops the second draw's top bit. The draws are
// separate statements so that their order, and with it the random sequence, stays fixed.
uint32_t random_u32(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return (first & 1u) + 2u * second;
}

float random01(PPCContext& ctx, uint8_t* base) {
  return float(random_u32(ctx, base)) * LoadF32(base, kConst36CC);
}

// One hand in that state is enough to silence the landing of every piece, whichever hand released
// it.
bool hand_blocks_land_sound(uint8_t* base) {
  for (uint32_t hand = 0; hand < hands::kHandCount; ++hand) {
    if (HandItems(base, hand).state == kHandStateNoLandSound) return true;
  }
  return false;
}

// Node n's data pointer of a model, 0 when the node table lacks it.
uint32_t node_data(const uint8_t* base, uint32_t header, uint32_t n) {
  const auto& h = View<ModelHeader>(base, header);
  const uint32_t table = h.special_nodes;
  // The count is read as unsigned 16-bit, so a large one cannot turn negative. With a count of 1,
  // node 0 is looked up and node 1 gives 0.
  if (table == 0 || n >= uint16_t(h.optional_parts)) return 0;
  const uint32_t node = Load32(base, table + 4 * n);
  return node == 0 ? 0 : View<ModelNode>(base, node).data.get();
}

}  // namespace
}  // namespace tb

// Height uses the average of the old and new vertical speed. With speed 2, gravity 1, a step of 1
// and a half of 0.5, the new speed is 1 and the piece rises (2 + 1) * 1 * 0.5 = 1.5.
TB_GUEST_SIGNED_FUNCTION(HandEffectPieceStep, uint32_t arg1) {
  HandEffectRecord& piece = View<HandEffectRecord>(base, arg1);
  const uint32_t record = arg1;
  const float dt = frame_step_float(base);
  const float vy = piece.velocity[1];
  const float vy_next = std::fmaf(-dt, ImageFloat(base, kPieceGravity), vy);
  const float rise = float(float(vy + vy_next) * dt);
  const float y = std::fmaf(rise, ImageFloat(base, kImageHalf), float(piece.position[1]));
  piece.position[1] = y;
  // The test is strict, so a piece exactly at its floor height lives on. A landing piece keeps its
  // old x, z, velocity and orientation, since its record is given up below.
  if (y < float(piece.floor)) {
    // The sound needs a zero sound word, a frame of at least one tick and neither hand in the
    // blocking state. The word tested here is also the one whose address goes to the sound call as
    // its handle.
    if (Load32(base, kLandSoundWord) == 0 && frame_step(base) > 0 && !hand_blocks_land_sound(base)) {
      slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), kLandSound, kLandSoundWord, Load32(base, kEffectsBankWord),
                 kPieceSourceTag, kLandSoundLine);
    }
    // Zero marks the record as free. This happens whether or not the sound played, so a silent
    // landing still returns the piece to the pool.
    View<HandEffectRecord>(base, record).model = 0;
    return;
  }
  const float x = std::fmaf(float(piece.velocity[0]), dt, float(piece.position[0]));
  const float z = std::fmaf(float(piece.velocity[2]), dt, float(piece.position[2]));
  piece.velocity[1] = vy_next;
  piece.position[0] = x;
  piece.position[2] = z;
  // Spin is the rotation of one tick, so it is multiplied in once per whole tick: a frame of 3
  // ticks turns the piece three times, one of 0 leaves it as it was. The position above uses the
  // float form of the same step.
  for (int32_t i = 0; i < frame_step(base); ++i) {
    slots::Matrix3MultiplyInPlace.Call(ctx, base, record + kRecordSpin, record + kRecordOrientation);
  }
}

// The record must hold a model, because its header is read without a test for 0. The world matrix
// is built from orientation, scale and position, then joined with the camera matrix to give the
// first part matrix.
TB_GUEST_SIGNED_FUNCTION(HandEffectPieceDraw, uint32_t record) {
  const uint32_t header = View<HandEffectRecord>(base, record).model;
  const uint32_t parts = View<ModelHeader>(base, header).part_matrix_count;
  // Each part takes one 4x4 matrix of 64 bytes, so a model of 2 parts asks the pool for 128 bytes.
  const uint32_t mats = slots::CurrentPoolAlloc.Call(ctx, base, parts * 64);
  GuestFrame frame(ctx, 32 + 64);
  const uint32_t model = frame.locals(), local = frame.locals() + 32;
  slots::ModelPrepareStates.Call(ctx, base, header);
  slots::ModelRecordInit.Call(ctx, base, model, header, 0u);
  // Stored after the init call, so nothing that call writes into the record can replace the
  // pointer.
  View<ModelRecord>(base, model).part_matrices = mats;
  slots::Matrix3To4x4.Call(ctx, base, record + kRecordOrientation, local);
  // The scale comes before the translation is written, so the position itself is not scaled.
  slots::MatrixScale3x3.Call(ctx, base, ImageFloat(base, kConst3760), local);
  slots::MatrixSetTranslation.Call(ctx, base, record + uint32_t(offsetof(HandEffectRecord, position)), local);
  const uint32_t camera = slots::CurrentPlayerWord4484.Call(ctx, base);
  slots::MatrixMultiply.Call(ctx, base, camera, local, mats);
  const float lower = ImageFloat(base, kConst3764), upper = ImageFloat(base, kConst3768);
  // Offset 48 is the translation row of the camera-space matrix. One axis outside the two limits
  // is enough to skip the draw; a value equal to a limit still draws.
  for (uint32_t i = 0; i < 3; ++i) {
    const float v = LoadF32(base, mats + 48 + 4 * i);
    if (v > upper || v < lower) return;
  }
  slots::DrawModel.Call(ctx, base, model, 0u, 255u, 0u, 0u, 0u, 0u);
}

// Starts a piece and draws nothing itself. It places the piece at the item, gives it a kick in the
// item's space turned to world space, picks its spin, moves it by part of a tick and last adds the
// item's own motion.
TB_GUEST_SIGNED_FUNCTION(HandEffectDraw, uint32_t hand, double float1) {
  const float floor = float(float1);
  const uint32_t block = HandItemsAddress(base, hand);
  const int32_t item = HandItems(base, hand).item;
  const uint32_t model = Load32(base, items::ItemInfoAddress(base, item) + kInfoEjectModel);
  // An item without an eject model starts nothing, nor does a game of two or more players. Both
  // exits come before this routine draws a random number.
  if (model == 0 || int32_t(slots::CountPlayers.Call(ctx, base)) >= 2) return;

  GuestFrame frame(ctx, 64 + 64 + 16 + 16);
  const uint32_t start = frame.locals(), rotation = start + 64, offset = rotation + 64, angles = offset + 16;
  const uint32_t hand_model = Load32(base, CurrentPlayerAddress(base) + kHandModelHeaders + 4 * hand);
  const uint32_t node0 = hand_model == 0 ? 0 : node_data(base, hand_model, 0);
  if (node0 == 0) {
    slots::MatrixCopy.Call(ctx, base, block + kHandMatrix, start);
  } else {
    const float scale = ImageFloat(base, kConst3760);
    // The first three floats of node 0's data are an offset in model units. Scaled, and then
    // carried through the hand matrix, they put the piece at that point of the item instead of its
    // origin.
    for (uint32_t i = 0; i < 3; ++i) StoreF32(base, offset + 4 * i, LoadF32(base, node0 + 4 * i) * scale);
    slots::MatrixTranslation.Call(ctx, base, offset, start);
    slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, block + kHandMatrix, start);
  }
  // Model, orientation and first position are not written in this routine, though the position is
  // read further down. They have to come from this call, which gets the model and the start
  // matrix.
  const uint32_t record = slots::ModelPoolAcquire.Call(ctx, base, model, start);
  if (record == 0) return;
  HandEffectRecord& piece = View<HandEffectRecord>(base, record);
  piece.floor = floor;

  const bool small = item == 4 || item == 5 || item == 6 || item == 20 || item == 21;
  const uint32_t* kick = small ? kKickSmall : kKickOther;
  // The x draw comes before the y draw; swapping them would give different kicks from the same
  // random sequence.
  const float rx = random01(ctx, base);
  const float vx = -std::fmaf(rx, ImageFloat(base, kick[0]), ImageFloat(base, kick[1]));
  const float ry = random01(ctx, base);
  const float vy = std::fmaf(ry, ImageFloat(base, kick[2]), ImageFloat(base, kick[3]));
  const uint32_t velocity = record + uint32_t(offsetof(HandEffectRecord, velocity));
  auto& kick_velocity = View<Vec3>(base, velocity);
  kick_velocity.x = vx;
  kick_velocity.y = vy;
  kick_velocity.z = ImageFloat(base, kConstA80);
  // The kick is turned in place from the item's axes to the world's. It must happen before the
  // item's motion is added, since that is already in world space.
  slots::MatrixRotateVector.Call(ctx, base, block + kHandMatrix, velocity);
  for (uint32_t i = 0; i < 3; ++i) {
    const float r = random01(ctx, base);
    StoreF32(base, angles + 4 * i, std::fmaf(r, ImageFloat(base, kConst374C), -ImageFloat(base, kConst3748)));
  }
  slots::MatrixFromEulerAngles.Call(ctx, base, angles, rotation);
  slots::Matrix4x4To3.Call(ctx, base, rotation, record + kRecordSpin);

  // A random fraction of a tick, so pieces of one burst do not move in step.
  const uint32_t u = random_u32(ctx, base);
  // The top byte of u, 0 to 255, sets the divisor between 30303 and 37849, so it is never zero. A
  // byte of 128 gives 3878784 >> 10 = 3787, and a divisor of 34090.
  const uint32_t divisor = (((u >> 24) * 30303u) >> 10) + 30303u;
  const uint32_t m = random_u32(ctx, base) % divisor;
  const float tau = float(m) * ImageFloat(base, kSubTickScale);
  const float g = ImageFloat(base, kPieceGravity);
  auto& speed = View<Vec3>(base, velocity);
  float v[3] = {speed.x, speed.y, speed.z};
  // The same motion as in HandEffectPieceStep, over tau instead of a frame. v[1] keeps the old
  // speed until the height has been worked out from both speeds.
  const float vy_next = std::fmaf(-tau, g, v[1]);
  speed.y = vy_next;
  piece.position[0] = std::fmaf(v[0], tau, float(piece.position[0]));
  piece.position[2] = std::fmaf(v[2], tau, float(piece.position[2]));
  piece.position[1] =
      std::fmaf(float(tau * float(vy_next + v[1])), ImageFloat(base, kImageHalf), float(piece.position[1]));
  v[1] = vy_next;

  // The test keeps a frame without ticks from reaching the division below; the piece then leaves
  // with its kick alone.
  if (frame_step(base) > 0) {
    const float step = LoadF32(base, kFrameStepFloat);
    for (uint32_t i = 0; i < 3; ++i) {
      // The item's movement over the frame becomes a speed per tick: 6 units over a step of 2 add
      // 3 to the kick. It is added after the partial tick, so it does not shift the starting
      // position.
      const float moved = LoadF32(base, block + kHandPosition + 4 * i) - LoadF32(base, block + kHandPreviousPosition + 4 * i);
      StoreF32(base, velocity + 4 * i, moved / step + v[i]);
    }
  }
}
