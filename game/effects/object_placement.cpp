// Objects a player releases into the world: the placement from the player's
// body, the objects that peers report (placed objects and effect objects),
// and the object a hand keeps.
#include "tb_pch/points.h"
#include "active_objects/active_objects.h"
#include "active_objects/object_removal.h"
#include "active_objects/world_list.h"
#include "world_records/world_records.h"
#include "character_models/character_models.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/object_placement.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/present_players.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/player_record.h"
#include "players/record_words.h"
#include "player_support/player_support.h"
#include "rex/logging.h"
#include "stage_objects/object_records.h"
#include "stage_objects/stage_objects.h"
#include "world_geometry/world_geometry.h"
#include "player_control/hand_launch.h"
#include "characters/upper_calls.h"
#include "player_support/upper_calls.h"
#include "player_control/upper_calls.h"
#include "player_hands/upper_calls.h"

namespace {

using namespace tb;

// Linked record fields.
constexpr uint32_t kLinkFlags = 0, kLinkPoint = 4, kLinkVelocity = 16, kLinkMatrix = 32, kLinkHandles = 152,
                   kLinkRooms = 204, kLinkRequested = 212;
// The four event handlers that use this put it in word188 of the link once the object has been
// placed.
constexpr uint32_t kLinkTimerValue = 60;
// kLinkPlaced holds two bits, 0x40 and 0x01, that are set together.
constexpr uint32_t kLinkBlocked = 0x100, kLinkArmed = 0x02, kLinkPlaced = 0x41;
constexpr uint32_t kLinkLaunched = 0x80, kLinkMoving = 0x20;
constexpr uint32_t kObjectPlace = 88;
// kOwnerBits covers bits 17 and 18, kOwnerBitA bit 17 alone.
constexpr uint32_t kOwnerBitA = 0x20000, kOwnerBits = 0x60000, kObjectSpinning = 0x20;
constexpr uint32_t kLineKinds = 0x1F;
constexpr uint32_t kRoomListCapacity = 20;
// SpawnItemObject and NetworkPlaceObjectKind0 share this pair, so the object kept in a hand and
// the one made for a kind 0 event are of the same model.
constexpr uint32_t kHandModel = 202, kHandModelValue = 86;

// Adds bits and leaves those already set alone; clearing needs a separate store.
void or_word(uint8_t* base, uint32_t a, uint32_t bits) { Store32(base, a, Load32(base, a) | bits); }

// The linked address is used only after has_link has confirmed the state bit, so the two calls go
// together.
uint32_t linked(const uint8_t* base, uint32_t object) { return View<ObjectRecord>(base, object).linked; }
bool has_link(const uint8_t* base, uint32_t object) {
  const auto& object_rec = View<ObjectRecord>(base, object);
  return (object_rec.state & kObjectHasLinkBit) != 0;
}

// The handle is the guest address of a word for the sound's handle, or 0 when the caller keeps
// none. The engine and bank are read from their words at each call, so a changed bank is picked
// up.
uint32_t play_sound(PPCContext& ctx, uint8_t* base, uint32_t sound, uint32_t handle, uint32_t line) {
  return slots::PlaySoundEffect.Call(ctx, base, Load32(base, kAudioEngineRecordWord), sound, handle,
                                     Load32(base, kEffectsBankWord),
                    kConst36A8, line);
}

// The event handlers act in the reporting player's name and give the
// current player back before they return.
class ActingPlayer {
 public:
  // The old index is read before the new player is selected; the other way round, the destructor
  // would restore the wrong player.
  ActingPlayer(PPCContext& ctx, uint8_t* base, uint32_t player) : ctx_(ctx), base_(base) {
    saved_ = slots::GetCurrentPlayerIndex.Call(ctx, base);
    slots::SelectCurrentPlayer.Call(ctx, base, player);
  }
  // Running in the destructor, the restore also covers the early returns of the handlers, for
  // instance when no object could be made. Copying is ruled out because a second copy would
  // restore once more.
  ~ActingPlayer() { slots::SelectCurrentPlayer.Call(ctx_, base_, saved_); }
  ActingPlayer(const ActingPlayer&) = delete;
  ActingPlayer& operator=(const ActingPlayer&) = delete;

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  uint32_t saved_;
};

// Locals of the event handlers: the orientation, the second matrix (a
// random vector for most objects), the placement point and scratch.
struct EventFrame {
  // The areas are laid out by hand: matrices at 0x00, 0x40, 0xA0 and 0xE0, the point at 0x80 and
  // scratch at 0x90. The last matrix ends at 0x120, inside the 0x140 bytes reserved.
  explicit EventFrame(PPCContext& ctx) : frame(ctx, 0x140) {}
  GuestFrame frame;
  uint32_t orientation() const { return frame.locals(); }
  uint32_t second() const { return frame.locals() + 0x40; }
  uint32_t point() const { return frame.locals() + 0x80; }
  uint32_t scratch() const { return frame.locals() + 0x90; }
  uint32_t turn_a() const { return frame.locals() + 0xA0; }
  uint32_t turn_b() const { return frame.locals() + 0xE0; }
};

// Gives the caller a copy to work on. That matters because placement scales the orientation it
// receives in place.
void player_orientation(PPCContext& ctx, uint8_t* base, uint32_t out) {
  slots::MatrixCopy.Call(ctx, base, CurrentPlayerAddress(base) + kPlayerMatrix, out);
}

// Writes the current player's index into the object's state word. The index is only added to the
// bits that remain, so stale owner bits have to be cleared, here or beforehand: index 1 added to
// an old 2 would read as 3.
void claim(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t clear) {
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  const uint32_t a = object + kObjectStateWordOffset;
  Store32(base, a, (Load32(base, a) & ~clear) | (index << kObjectOwnerShift));
}

// Kinds 2, 5 and 6: the common set-up before the object is made.
void effect_event_start(PPCContext& ctx, uint8_t* base, const EventFrame& f, uint32_t point) {
  // The second matrix area receives a random vector here, and the event's point is copied into the
  // frame so that it can be handed on as the link's point.
  slots::RandomVectorInRange.Call(ctx, base, f.second(), f.scratch());
  StorePoint3(base, f.point(), LoadPoint3(base, point));
  player_orientation(ctx, base, f.orientation());
  const float zero = ImageFloat(base, kConstA80);
  // Offset 48 is the fourth row of the matrix, its translation. Clearing it leaves the turn
  // without the player's place.
  StorePoint3(base, f.orientation() + 48, {zero, zero, zero});
}

// The object is claimed before it is placed, so the placement steps already see the new owner. It
// is placed at parameter, while the event's point and the second matrix end up in the link record.
void effect_event_place(PPCContext& ctx, uint8_t* base, const EventFrame& f, uint32_t object, uint32_t parameter) {
  claim(ctx, base, object, kOwnerBits);
  slots::PlaceObjectFromPlayer.Call(ctx, base, object, parameter, f.orientation(), f.point(), f.second(), 1u);
}

// The sound keeps no handle; if a slot was given, it is tied to the object's place.
void arm_sound(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t line) {
  const uint32_t slot = play_sound(ctx, base, 4, 0, line);
  if (slot != 0) slots::SetSoundPositionForward.Call(ctx, base, slot, object + kObjectPlace);
}

uint32_t hand_block(const uint8_t* base, uint32_t hand) {
  return CurrentPlayerAddress(base) + items::kPlayerHandBlocks + items::kHandBlockSize * hand;
}

}  // namespace

// Puts an object into the world at the point wanted, or at the player's body if something stands
// between the two. The current player must be the one who releases the object. An object without a
// position record is left as it is, the placed flag included.
TB_GUEST_SIGNED_FUNCTION(PlaceObjectFromPlayer, uint32_t object, uint32_t point, uint32_t m, uint32_t v, uint32_t i,
                         uint32_t flag) {
  auto& object_rec = View<ObjectRecord>(base, object);
  if (object_rec.position == 0) return;
  const uint32_t body = slots::GetPlayerBodyObject.Call(ctx, base);
  slots::GetPlayerFloat376.Call(ctx, base, CurrentPlayerAddress(base));
  // The float is the result of the call just above, so it has to be taken before another call
  // replaces it.
  const float h = FloatResult(ctx);
  const auto& b = View<PositionRecord>(base, body);
  const Point3 p = LoadPoint3(base, point);
  // The line test gets the height range between body and point, lowered by h. With the body at
  // 100, the point at 160 and h at 90, it is given 70 and 10.
  const float lo = b.y < p.y ? b.y : p.y, hi = b.y < p.y ? p.y : b.y;

  GuestFrame frame(ctx, 0x80, 10);
  const uint32_t tile = frame.locals(), rooms = frame.locals() + 4, count = frame.locals() + 8;
  const uint32_t words = frame.locals() + 0x10;
  // The tile word starts as the body's triangle and is passed by address, so after the test it can
  // hold the triangle reached at the far end.
  Store32(base, tile, b.triangle);
  // The body must not stop the test that starts from it.
  slots::SetPlayerPositionEnabled.Call(ctx, base, body, 0u);
  const uint32_t clear = slots::CollisionLineTest.Call(ctx, base, tile, static_cast<float>(b.x),
                                                       static_cast<float>(b.z), p.x, p.z, hi - h, lo - h,
                                                       ImageFloat(base, kConstA80), ImageFloat(base, kConstAD8),
                                                       kLineKinds);
  const bool fallback = clear == 0;
  uint32_t position = point;
  if (fallback) {
    // When the line is blocked, the tile goes back to the body's triangle to match the body's
    // point; a tile from the abandoned test would not belong to that place.
    Store32(base, tile, b.triangle);
    position = body + kPositionPoint;
  }
  // The body is switched on again whether or not the line was clear; a return added before this
  // line would leave it off.
  slots::SetPlayerPositionEnabled.Call(ctx, base, body, 1u);
  slots::EffectRoomObjectQuery.Call(ctx, base, object, position, Load32(base, tile), m, v, i, body);

  if (has_link(base, object)) {
    const uint32_t link = linked(base, object);
    if (fallback) {
      // The link remembers both that the placement was blocked and the point first asked for,
      // since the object itself now stands elsewhere.
      or_word(base, link + kLinkFlags, kLinkBlocked);
      StorePoint3(base, link + kLinkRequested, p);
    }
    // The room list handed to the trace has one entry and is closed by kNoRoom.
    Store8(base, rooms, static_cast<uint8_t>(slots::PlayerRoomKind.Call(ctx, base)));
    Store8(base, rooms + 1, kNoRoom);
    const uint32_t from = slots::PlayerViewRoom.Call(ctx, base);
    // The rooms are traced to the position actually used, the body's after a blocked line, and go
    // into the link's own list of at most 20.
    slots::TraceRoomsAlongSegment.Call(ctx, base, from, position, rooms, link + kLinkRooms, words, count,
                                       kRoomListCapacity);
  }
  // Only the low byte of the flag counts, so 1 stores 1 while 0x100 stores 0.
  Store32(base, object + kObjectPlacedFlag, (flag & 0xFF) != 0 ? 1 : 0);
}

// Enters an object into the world: it joins the active list, is posed on its tile and, if it has a
// link, gets its release data. PlaceObjectFromPlayer passes the player's body as value.
TB_GUEST_SIGNED_FUNCTION(EffectRoomObjectQuery, uint32_t object, uint32_t point, uint32_t tile, uint32_t m,
                         uint32_t link_point, uint32_t link_matrix, uint32_t value) {
  auto& object_rec = View<ObjectRecord>(base, object);
  const uint32_t p = object_rec.position;
  if (p == 0) return;
  slots::ActiveListAppend.Call(ctx, base, p);
  slots::SetPositionFlag4.Call(ctx, base, p);
  const uint32_t model = object_rec.model;
  // This scales the caller's matrix itself, so m must be a copy that is not needed unscaled
  // afterwards.
  slots::MatrixScale3x3.Call(ctx, base, View<ModelRecord>(base, model).scale.get(), m);
  slots::SetObjectPose.Call(ctx, base, object, point, m, tile);
  slots::PlaceObject.Call(ctx, base, object);
  // The steps build on the pose set above, so they come after it.
  slots::ObjectMatrixStep.Call(ctx, base, object);
  slots::ObjectReleaseStep.Call(ctx, base, p);
  if (!has_link(base, object)) return;
  const uint32_t link = linked(base, object);
  auto& link_rec = View<ReleaseRecord>(base, link);
  or_word(base, link + kLinkFlags, kLinkPlaced);
  link_rec.word136 = value;
  // The matrix and point are written after the link step, so whatever that step leaves in those
  // fields is replaced by the caller's values.
  slots::ObjectLinkStep.Call(ctx, base, p);
  slots::MatrixCopy.Call(ctx, base, link_matrix, link + kLinkMatrix);
  StorePoint3(base, link + kLinkPoint, LoadPoint3(base, link_point));
  link_rec.owner = object;
  // The frame count of the release gives objects an order in time; two released in the same frame
  // get the same number.
  link_rec.order = Load32(base, kRunFrameCount);
}

// Carries out a kind 0 event: the reporting player's waiting object, or a new one, is placed and
// set moving. vector_a becomes the velocity and vector_b the link's point.
TB_GUEST_SIGNED_FUNCTION(NetworkPlaceObjectKind0, uint32_t point, uint32_t vector_a, uint32_t vector_b, uint32_t player) {
  ActingPlayer acting(ctx, base, player);
  EventFrame f(ctx);
  // A kind 0 object starts with no turn of its own, so its second matrix is the identity and not a
  // random vector.
  slots::MatrixIdentity.Call(ctx, base, f.second());
  player_orientation(ctx, base, f.orientation());
  StorePoint3(base, f.point(), LoadPoint3(base, vector_b));
  slots::GetPlayerBodyObject.Call(ctx, base);
  slots::CurrentPlayerSubRecord1328.Call(ctx, base);
  const float k = ImageFloat(base, kConst36D8);
  const Point3 a = LoadPoint3(base, vector_a);
  // The velocity is worked out now but stored only after placement, since the link is filled in
  // during that step.
  const Point3 velocity{a.x * k, a.y * k, a.z * k};

  const uint32_t record = CurrentPlayerAddress(base);
  // A pending object is used up before a new one is made, and the flag set below records that it
  // was taken.
  uint32_t object = Load32(base, record + kPlayerPendingObject);
  if (object == 0)
    object = slots::SpawnObjectFromModel.Call(ctx, base, static_cast<int32_t>(kHandModel),
                                              static_cast<uint8_t>(kHandModelValue));
  else
    Store32(base, record + kPlayerPendingTaken, 1);
  // No object could be made, so nothing has been placed; the player selected before is restored on
  // the way out.
  if (object == 0) return;
  const uint32_t s = object + kObjectStateWordOffset;
  Store32(base, s, (Load32(base, s) & ~kOwnerBitA) | (player << kObjectOwnerShift));
  View<ItemObjectRecord>(base, object).timer = -1;
  slots::PlaceObjectFromPlayer.Call(ctx, base, object, point, f.orientation(), f.point(), f.second(), 1u);
  if (!has_link(base, object)) return;
  const uint32_t link = linked(base, object);
  auto& link_rec = View<ReleaseRecord>(base, link);
  or_word(base, link + kLinkFlags, kLinkLaunched);
  or_word(base, link + kLinkFlags, kLinkMoving);
  link_rec.rise_height = View<ObjectRecord>(base, object).place[1];
  // The rise speed is taken from the velocity before the next line overwrites it, so these two
  // lines must keep their order.
  link_rec.rise_speed = link_rec.velocity[1];  // the word as it is
  StorePoint3(base, link + kLinkVelocity, velocity);
  link_rec.word188 = kLinkTimerValue;
  // The sound goes into whichever of the two handle words is free.
  if (link_rec.sounds[0] == 0)
    play_sound(ctx, base, 1, link + kLinkHandles, 2758);
  else if (Load32(base, link + kLinkHandles + 4) == 0)
    play_sound(ctx, base, 1, link + kLinkHandles + 4, 2760);
}

// Works like kind 0 but always makes a new object, gives it a timer of 1200 and sets motion values
// in place of a velocity.
TB_GUEST_SIGNED_FUNCTION(NetworkPlaceObjectKind1, uint32_t point, uint32_t vector_b, uint32_t player) {
  ActingPlayer acting(ctx, base, player);
  EventFrame f(ctx);
  slots::MatrixIdentity.Call(ctx, base, f.second());
  StorePoint3(base, f.point(), LoadPoint3(base, vector_b));
  player_orientation(ctx, base, f.orientation());
  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, 203, uint8_t{87});
  if (object == 0) return;
  const uint32_t s = object + kObjectStateWordOffset;
  // Both owner bits are cleared here, which is why the claim below clears nothing more.
  Store32(base, s, Load32(base, s) & ~kOwnerBits);
  View<ItemObjectRecord>(base, object).timer = 1200;
  claim(ctx, base, object, 0);
  slots::PlaceObjectFromPlayer.Call(ctx, base, object, point, f.orientation(), f.point(), f.second(), 1u);
  if (!has_link(base, object)) return;
  const uint32_t link = linked(base, object);
  auto& link_rec = View<ReleaseRecord>(base, link);
  link_rec.motion140 = ImageFloat(base, kConst36C0);
  link_rec.motion148 = ImageFloat(base, kConst36BC);
  link_rec.word188 = kLinkTimerValue;
}

// Makes an object whose timer allows for the time already gone by, so that it ends when the
// reporting player's effect would.
TB_GUEST_SIGNED_FUNCTION(NetworkEffectKind2, uint32_t parameter, uint32_t point, uint32_t player) {
  ActingPlayer acting(ctx, base, player);
  EventFrame f(ctx);
  effect_event_start(ctx, base, f, point);
  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, 196, uint8_t{26});
  if (object == 0) return;
  const int32_t age = static_cast<int32_t>(Load32(base, CurrentPlayerAddress(base) + kPlayerEffectAge));
  // The age is taken off 240 and the result is kept from going below 0: an age of 100 leaves 140,
  // an age of 300 leaves 0.
  const auto life = static_cast<int16_t>(240 - age);
  View<ItemObjectRecord>(base, object).timer = static_cast<int16_t>(static_cast<uint16_t>(life < 0 ? 0 : life));
  effect_event_place(ctx, base, f, object, parameter);
  if (!has_link(base, object)) return;
  const uint32_t link = linked(base, object);
  auto& link_rec = View<ReleaseRecord>(base, link);
  or_word(base, link + kLinkFlags, kLinkArmed);
  link_rec.motion140 = ImageFloat(base, kConst36C0);
  link_rec.motion148 = ImageFloat(base, kConst36BC);
  link_rec.word188 = kLinkTimerValue;
  arm_sound(ctx, base, object, 1920);
}

// The subtype picks the model and the lifetime and is also the item value given to the new object.
TB_GUEST_SIGNED_FUNCTION(NetworkEffectKind5, uint32_t parameter, uint32_t point, uint32_t player, uint32_t subtype_word,
                         uint32_t value) {
  const auto subtype = static_cast<int32_t>(subtype_word);
  ActingPlayer acting(ctx, base, player);
  EventFrame f(ctx);
  effect_event_start(ctx, base, f, point);
  // 27 gives model 201, 28 gives 200, and 29 as well as other subtypes give 199.
  const uint32_t model = subtype == 27 ? 201 : subtype == 28 ? 200 : 199;
  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, static_cast<int32_t>(model),
                                                           static_cast<uint8_t>(subtype));
  auto& object_rec = View<ObjectRecord>(base, object);
  if (object == 0) return;
  uint16_t life = 240;
  // Subtypes 27 to 29 last 300 with a single player and 180 with more; others keep 240.
  if (subtype >= 27 && subtype <= 29) life = slots::CountPlayers.Call(ctx, base) == 1 ? 300 : 180;
  View<ItemObjectRecord>(base, object).timer = static_cast<int16_t>(static_cast<uint16_t>(life));
  effect_event_place(ctx, base, f, object, parameter);
  if (has_link(base, object)) {
    const uint32_t link = linked(base, object);
    auto& link_rec = View<ReleaseRecord>(base, link);
    or_word(base, link + kLinkFlags, kLinkArmed);
    link_rec.motion140 = ImageFloat(base, kConst368C);
    link_rec.word188 = kLinkTimerValue;
    arm_sound(ctx, base, object, 2294);
  }
  // The value goes to the position record, so it is stored even when the object has no link. Kind
  // 6 uses the other field, net_a.
  if (const uint32_t p = object_rec.position; p != 0) View<PositionRecord>(base, p).net_b = value;
}

// Makes a spinning object. Unlike the other kinds it leaves the object's timer as the spawn set
// it, and it replaces the random second matrix with a turn about an axis of the orientation.
TB_GUEST_SIGNED_FUNCTION(NetworkEffectKind6, uint32_t parameter, uint32_t point, uint32_t player, uint32_t value) {
  ActingPlayer acting(ctx, base, player);
  EventFrame f(ctx);
  effect_event_start(ctx, base, f, point);
  slots::MatrixRotationX.Call(ctx, base, ImageFloat(base, kHalfTurn), f.turn_a());
  slots::MatrixRotationZ.Call(ctx, base, ImageFloat(base, kThreeQuarterTurn), f.turn_b());
  // The two fixed turns are joined first and then applied to the player's orientation; matrix
  // products depend on order, so these lines cannot be swapped.
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, f.turn_b(), f.turn_a());
  slots::MatrixMultiplyInPlaceAlt.Call(ctx, base, f.turn_a(), f.orientation());
  const uint32_t first = slots::RandomInt.Call(ctx, base);
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  // Two random numbers form one: the low bit of the first joins the doubled second. A first of 7
  // and a second of 5 give 1 + 10 = 11.
  const float r = static_cast<float>((first & 1u) + 2u * second);
  const float angle =
      ImageFloat(base, kFullTurnDegrees) / (r * ImageFloat(base, kConst36CC) + ImageFloat(base, kConst36C8));
  // The axis is the second row of the orientation, read after the turns above so that it belongs
  // to the turned object.
  const Point3 axis = LoadPoint3(base, f.orientation() + 16);
  // The call is given the area that effect_event_start filled with a random vector; what it holds
  // afterwards is what placement copies into the link's matrix.
  slots::ObjectGeometryLeaf.Call(ctx, base, f.second(), angle, axis.x, axis.y, axis.z);
  const uint32_t object = slots::SpawnObjectFromModel.Call(ctx, base, 186, uint8_t{3});
  auto& object_rec = View<ObjectRecord>(base, object);
  if (object == 0) return;
  effect_event_place(ctx, base, f, object, parameter);
  if (has_link(base, object)) {
    const uint32_t link = linked(base, object);
    auto& link_rec = View<ReleaseRecord>(base, link);
    or_word(base, link + kLinkFlags, kLinkArmed);
    link_rec.motion140 = ImageFloat(base, kConst368C);
    link_rec.word188 = kLinkTimerValue;
    // The spinning bit is set in the object's state word, not in the link's flags.
    or_word(base, object + kObjectStateWordOffset, kObjectSpinning);
  }
  if (const uint32_t p = object_rec.position; p != 0) View<PositionRecord>(base, p).net_a = value;
  slots::ObjectSoundUpdate.Call(ctx, base, object);
}

// Gives a hand its object if it has none and still has rounds. The object stays tied to the hand
// until ReleaseHandObject removes it or draw_hand drops it after launch.
TB_GUEST_SIGNED_FUNCTION(SpawnItemObject, uint32_t hand) {
  auto& h = View<items::HandBlock>(base, hand_block(base, hand));
  if (h.model_object != 0 || h.rounds <= 0) return;
  const uint32_t o = slots::SpawnObjectFromModel.Call(ctx, base, static_cast<int32_t>(kHandModel),
                                                      static_cast<uint8_t>(kHandModelValue));
  if (o == 0) return;
  h.model_object = o;
  // The launched flag is cleared for the new object; a flag left from the last one would make
  // draw_hand drop this one after a single drawing.
  h.object_launched = 0;
  View<ItemObjectRecord>(base, o).timer = 1;
}

TB_GUEST_FUNCTION(ReleaseHandObject) {
  auto& h = View<items::HandBlock>(base, hand_block(base, ctx.r3.u32));
  const uint32_t o = h.model_object;
  if (o == 0) return;
  slots::RemoveObjectPlain.Call(ctx, base, o, 1u);
  // Clearing the address makes a second release do nothing and lets SpawnItemObject fill the hand
  // again.
  h.model_object = 0;
}

// Writes one value into the state of node entries 8 to 13 and, in tables long enough, entry 35.
// Empty entries and nodes without state are passed over. MenuItemModelDraw calls it with 0.
TB_GUEST_SIGNED_FUNCTION(HandModelNodeStep, uint32_t model, uint32_t value) {
  const auto& header = View<ModelRecord>(base, model).header.at(base);
  const uint32_t table = header.special_nodes;
  const uint32_t count = static_cast<uint16_t>(header.optional_parts);
  auto set = [&](uint32_t entry) {
    const uint32_t node = Load32(base, table + 4 * entry);
    if (node == 0) return;
    const uint32_t state = slots::ModelNodeState.Call(ctx, base, model, node);
    if (state != 0) Store32(base, state, value);
  };
  for (uint32_t entry = 8; entry <= 13; ++entry) set(entry);
  if (count > 35) set(35);
}

namespace tb {

// Checks an event and hands it to the routine for its kind. False means the event was refused and
// nothing was changed. True means it was passed on, even if the handler could not make an object.
bool ApplyPeerObjectEvent(PPCContext& ctx, uint8_t* base, uint32_t event, const PeerEventSender& sender,
                          uint32_t parameter, uint32_t extra_a, uint32_t extra_b) {
  const auto& e = View<PeerObjectEvent>(base, event);
  const uint32_t kind = e.kind;
  // Unknown kinds are turned away before the player is looked at. A new kind needs both an entry
  // here and a case in the switch, where the default stands for kind 6.
  if (kind != 0 && kind != 1 && kind != 2 && kind != 5 && kind != 6) return false;
  const int32_t player = e.player;
  // A peer acts only for a player who is here and whom it plays itself.
  const bool present = player >= 0 && player < 4 && PlayerRecordAddress(base, static_cast<uint32_t>(player)) != 0;
  // The range test comes first, so the shift is by 0 to 3. A mask of 2 lets the sender act for
  // player 1 alone.
  if (!present || ((sender.player_mask >> player) & 1u) == 0) {
    rex::GetLogger("effects")->warn("Effects: object event of kind {} for player {} dropped; that player is not the sender's",
                                    kind, player);
    return false;
  }
  const auto index = static_cast<uint32_t>(player);
  // The handlers take guest addresses of fields inside the event, so the event must stay in place
  // until the call returns.
  const uint32_t point = event + uint32_t{offsetof(PeerObjectEvent, point)};
  const uint32_t a = event + uint32_t{offsetof(PeerObjectEvent, vector_a)}, b = event + uint32_t{offsetof(PeerObjectEvent, vector_b)};
  switch (kind) {
    case 0: slots::NetworkPlaceObjectKind0.Call(ctx, base, point, a, b, index); break;
    case 1: slots::NetworkPlaceObjectKind1.Call(ctx, base, point, b, index); break;
    case 2: slots::NetworkEffectKind2.Call(ctx, base, parameter, point, index); break;
    case 5: slots::NetworkEffectKind5.Call(ctx, base, parameter, point, index, extra_a, extra_b); break;
    default: slots::NetworkEffectKind6.Call(ctx, base, parameter, point, index, extra_a); break;
  }
  return true;
}

}  // namespace tb

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_effect_room_object_query{tb::CharactersCallsUp().effect_room_object_query,
                                                         tb::slots::EffectRoomObjectQuery};
const tb::UpperRoutineFill fill_hand_model_node_step{tb::PlayerSupportCallsUp().hand_model_node_step,
                                                     tb::slots::HandModelNodeStep};
const tb::UpperRoutineFill fill_place_object_from_player{tb::PlayerControlCallsUp().place_object_from_player,
                                                         tb::slots::PlaceObjectFromPlayer};
const tb::UpperRoutineFill fill_release_hand_object{tb::HandsCallsUp().release_hand_object,
                                                    tb::slots::ReleaseHandObject};
const tb::UpperRoutineFill fill_spawn_item_object{tb::HandsCallsUp().spawn_item_object, tb::slots::SpawnItemObject};
}  // namespace
