#include "support/synthetic_stage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "active_objects/shot_records.h"
#include "ai_commands/ai_commands.h"
#include "character_models/animated_model.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_view/view.h"
#include "front_end_setup/front_end_words.h"
#include "game_items/items.h"
#include "game_main/game_main.h"
#include "game_menus/game_menus.h"
#include "game_input/stick_filter.h"
#include "game_pads/pads.h"
#include "game_pools/pools.h"
#include "players/pad_layer.h"
#include "player_control/pad_control.h"
#include "player_control/player_control.h"
#include "player_control/player_frame.h"
#include "player_control/player_moves.h"
#include "player_support/player_support.h"
#include "render_models/render_models.h"
#include "stage_objects/object_motion.h"
#include "stage_objects/setup_records.h"
#include "support/ai_list_assembler.h"
#include "support/setup_builder.h"
#include "support/synthetic_models.h"
#include "support/tile_stream.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/room_data.h"
#include "image_constants.h"
#include "tb_pch.h"

namespace tb::test {
namespace {

// Offsets in the stage's area.
constexpr uint32_t kRoomBlockAt = 0x0000, kCollisionAt = 0x2000, kSetupAt = 0x5000, kModelsAt = 0x8000,
                   kListsAt = 0xA000, kRunnerListAt = 0xA800, kTextsAt = 0xB000, kPoolNamesAt = 0xBF00,
                   kItemsAt = 0xC000, kFallAt = 0xC100, kMotionAt = 0xC200, kFallKeysAt = 0xC400,
                   kAssetsAt = 0xD000;
// The channel map of the motion model and the guard's body (joint 0 reads
// channels 0..3), inside the motion block.
constexpr uint32_t kChannelMapAt = kMotionAt + 0x90;
// Inside the texts: the stage row's briefing record, its four page text ids
// followed by ten objective entries (text id, lowest difficulty).
constexpr uint32_t kBriefingAt = 0x40, kBriefingSize = 48, kBriefingObjectives = 8;
// Inside the room block.
constexpr uint32_t kRoomTableAt = 0x100, kPortalTableAt = 0x300, kPolygonsAt = 0x400, kRoomBlocksAt = 0x1000;

constexpr uint32_t kStageSwitchFrames = 3;
constexpr uint32_t kPlayerControlMode = 2;
constexpr uint32_t kMotionEntryBytes = 24;
constexpr float kStickFullTilt = 80.0f;
// The motion model's root node: the stage start points its header's first
// word (kStageDefaultsWord) just below the header.
constexpr uint32_t kMotionRootNode = kStageDefaultsWord - 24;
// The channel map the motion cycles' root travel is measured through.
constexpr uint32_t kChannelWorkArea = 0x8272AD18;
// The height below the player's body down to which a door can be used, and
// the lower end of the bearing window a door is used in (the upper end is
// kConst45C8).
constexpr uint32_t kDoorUseBelow = 0x82000D7C, kDoorWindowLow = 0x820045CC;
// The share of the smoothed view offset that moves the player each tick.
constexpr uint32_t kViewOffsetScale = 0x82003880;
constexpr int32_t kRooms = 3;
constexpr int16_t kRoomSize = 400;
constexpr float kRoomHeight = 200.0f;
constexpr float kDoorHalfDepth = kSyntheticDoorHalf[2];
static_assert(kSyntheticDoorHalf[0] == kRoomHeight / 2 && kSyntheticDoorHalf[1] == kRoomSize / 2);
// A set-up record's extra scale that gives its model its own size.
constexpr uint16_t kExtraScaleOne = 256;
constexpr int32_t kDoorModel = 1, kPickupModel = 2;
constexpr int32_t kGuardBody = 0;
// The guard's joint between its root and its box; its key-frame angles are
// the first of each record (the channel map's joint entries are all 0).
constexpr uint16_t kGuardJoint = 1;
constexpr int32_t kGuardListId = kLastBuiltinListId + 1;
constexpr uint8_t kPickupCode = 3;
constexpr uint32_t kDoorPortalFlag = 0x10000000;
constexpr uint16_t kDoorRisesType = 0;
constexpr uint32_t kPortalSteepLimit = 0x82003D80;
// The stage's script: a runner list (ids from 4096 run without a body).
constexpr int32_t kRunnerListId = kFirstRunnerListId;
// The AI flag the script raises once the guard is down; the objective waits for it.
constexpr uint32_t kGuardDownFlag = 0x1;
// The frames the script waits from the guard's going down to the objective.
constexpr uint32_t kFallWaitFrames = 60;
// The player's weapon, a gun (codes 1 and 2 strike, 3 is thrown), and its
// ammunition.
constexpr int32_t kWeapon = 4, kWeaponAmmoType = 1, kWeaponMagazine = 8, kWeaponAmmo = 24, kAmmoCapacity = 100;
// Where the weapon is held in the view (right, up, and along the view's z,
// which looks down -z), and its item flags: shown in the hand, shaken by a
// shot; its property record's words of the height and the flash's scale.
constexpr float kWeaponPlace[3] = {10.0f, -8.0f, -22.0f};
constexpr uint32_t kHeldItemShown = 0x800, kHeldItemShakes = 0x20;
constexpr uint32_t kInfoFlashScale = 0, kInfoHeight = 8;
constexpr int8_t kRecoilKickTicks = 3, kRecoilReturnTicks = 27;
constexpr float kRecoilDegrees = 12.0f;
// The characters' health (the image's general margin of a few units): the
// first shot of the weapon makes the guard flinch, the second fells it.
constexpr float kGuardHealth = 4.0f;
constexpr float kWeaponDamage = 2.5f;
// AI commands of the stage's lists.
constexpr uint8_t kAiCharacterDown = 0x30, kAiSetGlobalFlags = 0x9A, kAiEndMission = 0xD2,
                  kAiObjectivesComplete = 0xF1, kAiTakeHitLatch = 0xF8;
// Record kinds of an objective: its start, a test of AI flags, its end.
constexpr uint8_t kObjectiveStart = 23, kObjectiveEnd = 24, kObjectiveAiFlags = 26;

void put_string(uint8_t* base, uint32_t at, const char* text) {
  rex::WriteBytes(base, at, text, std::strlen(text) + 1);
}

void put_wide(uint8_t* base, uint32_t at, const char* text) {
  uint32_t i = 0;
  for (; text[i] != 0; ++i) Store16(base, at + 2 * i, static_cast<uint8_t>(text[i]));
  Store16(base, at + 2 * i, 0);
}

// A model header's part matrices at scale 1 (at 0 they have no extent, and
// the re-centring on the root divides by it) and its one part, node 0, in
// both part lists; the list's word lies at part_nodes.
void put_one_part(uint8_t* base, uint32_t header, uint32_t part_nodes) {
  StoreF32(base, header + 24, 1.0f);
  Store32(base, part_nodes, 0);
  Store32(base, header + 48, 1);
  Store32(base, header + 52, part_nodes);
  Store32(base, header + 56, part_nodes);
}

}  // namespace

// The door set-up fits the first node's first child's box into its pad.
uint32_t PutSyntheticBoxModel(uint8_t* base, uint32_t at, std::array<float, 3> low, std::array<float, 3> high) {
  const uint32_t header = at, root = at + 0x40, box_node = at + 0x60, root_data = at + 0x80, box = at + 0xA0;
  rex::FillBytes(base, at, 0, 0xC0);
  Store32(base, header + 0, root);
  Store16(base, header + 14, 1);  // one part matrix
  StoreF32(base, header + 16, 1.0f);
  // The shot's segment test takes the part matrices only for the parts the
  // header counts: with none the box stays at the identity, about the eye,
  // where every bullet met it.
  put_one_part(base, header, at + 0xBC);
  Store8(base, root + 1, 1);
  Store32(base, root + 4, root_data);
  Store32(base, root + 20, box_node);
  Store8(base, box_node + 1, 10);
  Store32(base, box_node + 4, box);
  Store32(base, box_node + 8, root);
  for (uint32_t k = 0; k < 3; ++k) {
    StoreF32(base, box + 4 + 8 * k, low[k]);
    StoreF32(base, box + 8 + 8 * k, high[k]);
  }
  return header;
}

namespace {

uint32_t put_box_model(uint8_t* base, uint32_t at, std::array<float, 3> low, std::array<float, 3> high) {
  return PutSyntheticBoxModel(base, at, low, high);
}
uint32_t put_box_model(uint8_t* base, uint32_t at, float half) {
  return put_box_model(base, at, {-half, -half, -half}, {half, half, half});
}

void write_settings(uint8_t* base, const SyntheticStageLayout& s) {
  for (uint32_t i = 0; i < kStageSettingsCount; ++i) {
    auto& r = View<StageSettings>(base, kStageSettingsTable + 56 * i);
    std::memset(&r, 0, sizeof r);
    r.key = -1;
  }
  auto& r = View<StageSettings>(base, kStageSettingsTable);
  r.key = kSyntheticStage;
  r.resource_number = kSyntheticStage;
  r.scale = 1.0f;
  r.float12 = 1.0f;
  r.float16 = 1.0f;
  r.collision_data = s.collision_data;
  r.one_player = static_cast<int32_t>(s.setup_header);
  r.several_players = static_cast<int32_t>(s.setup_header);
  r.room_data = s.room_data;
}

// The row's short label and its name (a text id), which the mission
// screens' heading joins; its briefing: no page texts and one objective, at
// every difficulty.
void write_stage_row(uint8_t* base, uint32_t area) {
  const uint32_t label = area + kTextsAt, briefing = area + kTextsAt + kBriefingAt;
  put_wide(base, label, "STAGE 9");
  rex::FillBytes(base, briefing, 0, kBriefingSize);
  Store16(base, briefing + kBriefingObjectives, kSyntheticObjectiveText);
  for (uint32_t i = 0; i < kStageRowCount; ++i) rex::FillBytes(base, kStageRows + 28 * i, 0, 28);
  auto& row = StageRowAt(base, 0);
  row.label = label;
  row.name_id = kSyntheticStageNameText;
  row.short_name_id = kSyntheticStageShortNameText;
  row.stage = kSyntheticStage;
  row.progress = 0;
  row.objectives = briefing;
}

// Rooms 1..3 along x; entry 4 only closes the size walk, entry 5 ends the table.
void write_rooms(uint8_t* base, uint32_t block) {
  const uint32_t bias = kRoomDataOffsetBias;
  auto& h = View<RoomDataHeader>(base, block);
  h.room_table = bias + kRoomTableAt;
  h.portal_table = bias + kPortalTableAt;
  h.program = 0;
  h.fourth = 0;
  for (uint32_t i = 0; i <= kRooms + 2; ++i) {
    auto& e = View<RoomTableEntry>(base, block + kRoomTableAt + 24 * i);
    const bool listed = i >= 1 && i <= kRooms + 1;
    e.block_a = 0;
    e.block_b = listed ? bias + kRoomBlocksAt + 0x100 * i : 0;
    e.block_c = 0;
    e.origin[0] = static_cast<float>(kRoomSize * (i == 0 ? 0 : static_cast<int32_t>(i) - 1));
    e.origin[1] = 0.0f;
    e.origin[2] = 0.0f;
  }
  for (int32_t p = 0; p < kRooms - 1; ++p) {
    const uint32_t poly = kPolygonsAt + 0x40 * static_cast<uint32_t>(p);
    const float x = static_cast<float>(kRoomSize * (p + 1));
    const float v[4][3] = {{x, 0, 0}, {x, kRoomHeight, 0}, {x, kRoomHeight, kRoomSize}, {x, 0, kRoomSize}};
    Store8(base, block + poly, 4);
    for (uint32_t i = 0; i < 4; ++i)
      for (uint32_t k = 0; k < 3; ++k) StoreF32(base, block + poly + kPortalVertices + 12 * i + 4 * k, v[i][k]);
    auto& portal = View<PortalEntry>(base, block + kPortalTableAt + 8 * static_cast<uint32_t>(p));
    portal.polygon = bias + poly;
    portal.room1 = static_cast<uint8_t>(p + 1);
    portal.room2 = static_cast<uint8_t>(p + 2);
    portal.flags = 0;
    portal.margin = 0;
  }
  Store32(base, block + kPortalTableAt + 8 * (kRooms - 1), 0);
}

// Two floor triangles per room, joined at the shared edges; the outer edges
// are walls. Room r's tiles are numbered 2r - 1 (the half with z - z0 >=
// x - x0) and 2r; a point is on a tile when it is inside the triangle.
void write_tiles(uint8_t* base, uint32_t header) {
  TileStream tiles(base, header);
  for (int32_t r = 0; r < kRooms; ++r) {
    const int16_t x0 = static_cast<int16_t>(kRoomSize * r), x1 = static_cast<int16_t>(kRoomSize * (r + 1));
    const int16_t z0 = 0, z1 = kRoomSize;
    TileSpec upper, lower;
    upper.vertices = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}};
    lower.vertices = {{x0, 0, z0}, {x1, 0, z1}, {x1, 0, z0}};
    upper.room = lower.room = static_cast<uint8_t>(r + 1);
    tiles.Add(upper);
    tiles.Add(lower);
  }
  tiles.Link();
  tiles.Write();
  // Write() also points the run-time words at the stream; the stage load does that.
  Store32(base, kCollisionHeaderWord, 0);
  Store32(base, kTileLinkBaseWord, 0);
}

struct Models {
  uint32_t door = 0, pickup = 0, body = 0, body_root = 0, body_nodes = 0;
};

Models write_models(uint8_t* base, uint32_t at, uint32_t texts) {
  Models m;
  // The door's box is its pad's in model axes (x up, y look, z side), so
  // the fit scales it by one. The door stands at its pad's centre, so the
  // box is centred on the model's origin: its outline then reaches from
  // the floor to the room's height.
  const float door_half_height = kRoomHeight / 2.0f;
  m.door = put_box_model(base, at, {-door_half_height, -kRoomSize / 2.0f, -kDoorHalfDepth},
                         {door_half_height, kRoomSize / 2.0f, kDoorHalfDepth});
  // The header's base scale is the model's bounding radius, the sphere the
  // view tests: the whole box's, so that from up close the view still takes
  // in the door, which the player facing its middle can then use (with 1
  // only the door's middle, half its height up, counted, and from nearer
  // than about 120 units it fell out of the view's vertical field).
  StoreF32(base, m.door + 16,
           std::sqrt(door_half_height * door_half_height + kRoomSize * kRoomSize / 4.0f + kDoorHalfDepth * kDoorHalfDepth));
  m.pickup = put_box_model(base, at + 0x100, 10.0f);
  // The body's header starts empty: its first load puts the table's tree in.
  const uint32_t body_tree = put_box_model(base, at + 0x200, 30.0f);
  m.body_root = Load32(base, body_tree);
  m.body = at + 0x300;
  rex::FillBytes(base, m.body, 0, 0x40);
  Store32(base, m.body + 4, kSyntheticStageArea + kChannelMapAt);  // the guard's animation has no root travel
  Store16(base, m.body + 14, 1);
  StoreF32(base, m.body + 16, 1.0f);
  // Its part matrices at the models' scale, and its one part (the box) for
  // the tree's attach node 0 in either model set: the shot's and the
  // drawing's matrices come from these (a node no part names is re-centred
  // on the root, as a mesh laid out in the world would be).
  put_one_part(base, m.body, at + 0x380);
  m.body_nodes = at + 0x340;
  rex::FillBytes(base, m.body_nodes, 0, 0x40);
  // Between the root and the box a three-axis joint (joint 1) whose
  // matrix is part 0, the part the mesh and the shot's box hang on: the
  // animations turn it (the fall lays the body down), while the root's
  // placement goes to part 1.
  Store16(base, m.body + 14, 2);
  const uint32_t bone = at + 0x3C0, bone_data = at + 0x3E0, box_node = Load32(base, m.body_root + 20);
  rex::FillBytes(base, bone, 0, 0x40);
  Store8(base, bone + 1, 2);
  Store32(base, bone + 4, bone_data);
  Store32(base, bone + 8, m.body_root);
  Store32(base, bone + 20, box_node);
  Store16(base, bone_data + 12, kGuardJoint);
  Store16(base, bone_data + 14, 0);
  Store32(base, m.body_root + 20, bone);
  Store32(base, box_node + 8, bone);
  Store16(base, Load32(base, m.body_root + 4) + 2, 1);

  const std::pair<int32_t, uint32_t> assets[] = {{kDoorModel, m.door}, {kPickupModel, m.pickup}};
  const char* names[] = {"door", "pickup"};
  for (int i = 0; i < 2; ++i) {
    const uint32_t name = texts + 0x100 + 0x20 * static_cast<uint32_t>(i);
    put_string(base, name, names[i]);
    const uint32_t entry = kAssetTable + 16u * static_cast<uint32_t>(assets[i].first);
    Store32(base, entry, assets[i].second);
    Store32(base, entry + 4, name);
    StoreF32(base, entry + 8, 1.0f);
    Store32(base, entry + 12, 0);
  }
  const uint32_t body_name = texts + 0x180;
  put_string(base, body_name, "guard");
  const uint32_t e = kBodyModelTable + kBodyModelEntrySize * kGuardBody;
  rex::FillBytes(base, e, 0, kBodyModelEntrySize);
  Store32(base, e + 0, m.body);
  Store32(base, e + 4, body_name);
  Store32(base, e + 8, m.body_nodes);
  Store32(base, e + 12, m.body_root);
  // The body's scale times the models' (kConst3760, 1): the guard's part
  // matrices are scaled by it, so at 0 its box has no extent to be shot.
  StoreF32(base, e + 16, 1.0f);
  StoreF32(base, e + 20, 1.0f);
  Store8(base, e + 25, 1);  // the head is part of the body
  return m;
}

// Image floats the stage load reads. Where the game's text tells what a
// value is for, the value fits it; the figures are the synthetic game's.
// The arc cosine tables every angle of a vector goes through: entry k of
// each holds the angle (pi = 0xFFFF) of its sample point's fixed-point
// cosine (1.0 = 0x7FFF).
void write_acos_tables(uint8_t* base) {
  struct Table {
    uint32_t at;
    int32_t entries, first, step;
  };
  for (const Table& t : {Table{kAcosCoarseTable, 61, 0, 512}, Table{kAcosMiddleTable, 64, 0x7800, 32},
                         Table{kAcosFineTable, 5, 0x7FE0, 8}}) {
    for (int32_t k = 0; k < t.entries; ++k) {
      const double cosine = std::min(1.0, static_cast<double>(t.first + t.step * k) / 0x7FFF);
      const double angle = std::acos(cosine) / std::numbers::pi * 0xFFFF;
      Store16(base, t.at + 2 * static_cast<uint32_t>(k), static_cast<uint16_t>(std::lround(angle)));
    }
  }
  StoreF32(base, kImageAcosUnit, std::numbers::pi_v<float> / 65535.0f);
  StoreF32(base, kConstA88, 32767.0f);
}

void write_stage_constants(uint8_t* base) {
  write_acos_tables(base);
  // The set-up unit: the set-up data's amounts are 16.16 fixed point (the
  // game also scales 16-bit random draws and texture offsets by it).
  StoreF32(base, kConst3D04, 1.0f / 65536.0f);
  // The starts of running minima and maxima, and the no-contact distance.
  StoreF32(base, kConst6484, std::numeric_limits<float>::max());
  StoreF32(base, kConst6774, -std::numeric_limits<float>::max());
  // A portal flatter than this is thin; also the accuracy step per point.
  StoreF32(base, kConst368C, 0.01f);
  // How far a door looks to each side for its two rooms; also a text column.
  StoreF32(base, kConstB90, 30.0f);
  // A character's height (the guard's body box is 60 units tall): what a
  // door moving through its place meets.
  StoreF32(base, kConst3AF8, 60.0f);
  // Portals whose normal leans further than this from the vertical are steep.
  StoreF32(base, kPortalSteepLimit, 0.5f);
  // A character's radius, which the game also reads as the step a
  // character's height leaves below its top, the menus' stick dead zone
  // (on axes of about +-60..127), a menu cursor's offset in the 440 x 330
  // menu space and the watch arm's last frame: 20 suits each of them (a
  // third of the guard's 60-unit body; a third of a stick's travel).
  StoreF32(base, kConstB84, 20.0f);
  // A general margin of a few units (the crosshair's edge, an object's
  // lift, the wall slide's step), also the characters' health.
  StoreF32(base, kConst30B4, kGuardHealth);
  // The player's collision radius; also the rise of a shot's start over a
  // character's root and the length of an attack's first cycle: 30.
  StoreF32(base, kConstC28, 30.0f);
  // The view field in degrees (also the frame rate below which the game
  // keeps a low figure, and the length of fades in ticks): 60.
  StoreF32(base, kConst3688, 60.0f);
  // A turn rate in degrees a tick is the yaw's step.
  StoreF32(base, frame::kHeadingRateScale, 1.0f);
  // The players' world scale: a stage start divides by it.
  StoreF32(base, kPlayerScale, 1.0f);
  // Models at their own size (the motion model's root travel, the characters' bodies).
  StoreF32(base, kConst3760, 1.0f);
  // The view offset the motion model's root travel drives is the walk's
  // step: taken whole (its smoothing, 0x82003884, stays 0).
  StoreF32(base, kViewOffsetScale, 1.0f);
  // The use button opens a door within 250 units on the ground (squared;
  // also the guards' reach of a door on their way) whose middle lies from
  // 100 below to 100 above the body's point (the door's middle is half its
  // height up) and within about 30 degrees of the player's heading (an
  // upright pad gives a door no width along its own axis). The upper bound
  // is the height window of every thing the player uses, also a
  // character's side step and a front-end cursor's start.
  StoreF32(base, kConst4564, 250.0f * 250.0f);
  StoreF32(base, kConstB7C, 100.0f);
  // A placed thing is seen up to 4000 units from the eye (squared): every
  // thing on the stage, which the player can then use, shoot and aim at.
  StoreF32(base, kSquaredViewLimit, 4000.0f * 4000.0f);
  // Half the view field in radians per degree of it: the view's scales, and
  // so the side planes that tell what is in sight, come from its tangent
  // (0 would close the view to its middle lines).
  StoreF32(base, kImageViewAngleFactor, std::numbers::pi_v<float> / 360.0f);
  // The reference view the zoom is measured against: half of the 60-degree
  // field over the reference half height (half the 240 screen units; also
  // the screen's middle row), so the player's own view is a
  // zoom of one (0 would make every zoom infinite, and the depth test of
  // what is in sight would see nothing).
  Store64(base, kImageReferenceAngle, std::bit_cast<uint64_t>(std::numbers::pi / 6.0));
  StoreF32(base, kConst30B0, 120.0f);
  // A shot's test against a character: the probe along the bullet reaches
  // 1000 units (also the zoom level's factor and an options slider's
  // scale), and a hit nearer than the no-hit distance counts (also the
  // start of the nearest sound's search).
  StoreF32(base, kConst3F1C, 1000.0f);
  StoreF32(base, kConst6F34, 1.0e9f);
  StoreF32(base, kDoorUseBelow, -100.0f);
  StoreF32(base, kDoorWindowLow, -0.5f);
  StoreF32(base, kConst45C8, 0.5f);
}

// The hit reactions: the table's end group, which serves every hit
// location the table does not list, falls on one choice, the fall: kFallFrames
// frames over which the guard's joint turns about its x axis from upright
// to a quarter turn, laying the body along its facing. It names no flinch:
// a hit that does not fell the guard leaves its action as it was.
constexpr uint16_t kFallFrames = 30;
// Key-frame records of the fall: three 16-bit angles each (a full turn is
// 65536), x first.
constexpr uint8_t kFallAngleBits = 16;
constexpr uint16_t kFallRecordBits = 3 * kFallAngleBits;
constexpr uint32_t kQuarterTurn = 0x4000;
void put_fall_keys(uint8_t* base, uint32_t anim, uint32_t keys) {
  auto& head = View<AnimationHead>(base, anim);
  head.key_records = keys;
  head.angle_bits = kFallAngleBits;
  Store16(base, anim + 14, kFallRecordBits);
  for (uint32_t f = 0; f < kFallFrames; ++f) {
    const uint32_t record = keys + f * (kFallRecordBits / 8);
    Store16(base, record, static_cast<uint16_t>(kQuarterTurn * f / (kFallFrames - 1)));
    Store16(base, record + 2, 0);
    Store16(base, record + 4, 0);
  }
}
// A still animation of `frames` frames: no channels, no stream.
void put_still_animation(uint8_t* base, uint32_t anim, uint32_t empty, uint16_t frames) {
  rex::FillBytes(base, anim, 0, 0x20);
  rex::FillBytes(base, empty, 0, 0x20);
  View<AnimationHead>(base, anim).frame_count = frames;
  View<AnimationHead>(base, anim).key_records = empty;  // every frame's joints at rest
  Store32(base, anim + 8, empty);
  Store32(base, anim + 16, empty);
}
void write_hit_reactions(uint8_t* base, uint32_t at) {
  const uint32_t anim = at, choice = at + 0x40, empty = at + 0x80;
  rex::FillBytes(base, at, 0, 0xC0);
  put_still_animation(base, anim, empty, kFallFrames);
  put_fall_keys(base, anim, kSyntheticStageArea + kFallKeysAt);
  Store32(base, choice + 0, anim);
  StoreF32(base, choice + 8, -1.0f);  // runs to its last frame
  StoreF32(base, choice + 12, 1.0f);  // a frame a tick
  Store32(base, kHitAnimTable + 28, choice);
  Store32(base, kHitAnimTable + 32, 1);
}

// The standing animation is still; the player's two motion cycles carry a
// root channel that travels kCycleTravel forward (+z of the root) each
// frame. The motion model's header (at the word the stage start points at
// its root node) holds one kind-1 root on joint 0, and joint 0 reads the
// cycles' first four channels (x, y, z, heading) in both the model's
// channel map and the one their travel is measured through.
constexpr uint16_t kMotionFrames = 30;
constexpr int16_t kCycleTravel = 8;
// The walk cycle serves speeds up to a full tilt, the second cycle up to twice that.
constexpr float kCycleTopSpeed[2] = {1.0f, 2.0f};
void write_motion(uint8_t* base, uint32_t at) {
  const uint32_t cycle = at, empty = at + 0x40, channels = at + 0x60, joints = at + 0x80,
                 map = kSyntheticStageArea + kChannelMapAt, root_data = at + 0xA0;
  put_still_animation(base, kStandOneHanded, empty, kMotionFrames);
  // The standing a character's stand action starts: without it the guard
  // stood on an animation record of zeros, its root's key frames read at
  // address 0, and the first step it was seen on screen moved it by
  // whatever lay there (320 units back through the doorway).
  put_still_animation(base, kStandGeneric, empty, kMotionFrames);
  put_still_animation(base, cycle, empty, kMotionFrames);
  View<AnimationHead>(base, cycle).flags = 1;  // loops
  rex::FillBytes(base, channels, 0, 0x60);
  Store32(base, cycle + 8, channels);
  Store16(base, channels + 6 * 2 + 4, static_cast<uint16_t>(kCycleTravel));  // z: no bits, the base value each frame
  Store32(base, map + 4, joints);  // joint 0: channel 0 either way round
  Store32(base, kChannelWorkArea + 4, joints);
  rex::FillBytes(base, kMotionRootNode, 0, 24);
  Store8(base, kMotionRootNode + 1, 1);  // kind 1: a root, part 0
  Store32(base, kMotionRootNode + 4, root_data);
  Store32(base, kStageDefaultsWord + 4, map);
  Store16(base, kStageDefaultsWord + 14, 1);  // one part matrix
  for (uint32_t n = 0; n < 2; ++n) {
    const uint32_t e = kMotionTable + kMotionEntryBytes * n;
    rex::FillBytes(base, e, 0, kMotionEntryBytes);
    Store32(base, e, cycle);
    StoreF32(base, e + 8, static_cast<float>(kMotionFrames - 1));  // frames 0 to the last
    StoreF32(base, e + 20, kCycleTopSpeed[n]);
  }
}

// The item table's codes: its entries end where the strike tables begin.
constexpr uint32_t kItemCodes = (0x82422CE0 - items::kItemTable) / sizeof(items::ItemTableEntry);

// The player's weapon: an item of its own record with a magazine of
// one ammunition type, firing once a pull, and that type's pool.
void write_items(uint8_t* base, uint32_t at) {
  rex::FillBytes(base, items::kDefaultItemProperties, 0, sizeof(items::ItemInfo));
  rex::FillBytes(base, at, 0, sizeof(items::ItemInfo));
  auto& info = View<items::ItemInfo>(base, at);
  info.ammo_type = kWeaponAmmoType;
  info.magazine = static_cast<int16_t>(kWeaponMagazine);
  info.refire_delay = -1;  // one shot a pull
  info.property_float = kWeaponDamage;
  info.character_float = kWeaponDamage;
  // Drawn in the player's view: to the right of and below the eye, ahead of
  // it, the flash at the model's scale; shaken on the update it fires.
  info.flags = kHeldItemShown | kHeldItemShakes;
  info.side_offset = kWeaponPlace[0];
  StoreF32(base, at + kInfoHeight, kWeaponPlace[1]);
  info.state_float = kWeaponPlace[2];
  StoreF32(base, at + kInfoFlashScale, 1.0f);
  // A shot kicks it up by some degrees, quickly, and lets it down over half
  // a second (no shortened recoil).
  info.recoil_ticks[0] = kRecoilKickTicks;
  info.recoil_ticks[1] = kRecoilReturnTicks;
  info.recoil_ticks[2] = 0;
  info.recoil_ticks[3] = -1;
  info.recoil[1] = kRecoilDegrees;
  // Every other code, the empty hand's 0 among them, reads the default
  // record (all zero: no ammunition type, no magazine); an entry naming no
  // record would be read at address 0.
  for (int32_t code = 0; code < static_cast<int32_t>(kItemCodes); ++code) {
    items::ItemTableEntry& entry = items::ItemEntry(base, code);
    entry.uses_default = code == kWeapon ? 0 : 1;
    entry.properties = code == kWeapon ? at : 0;
  }
  items::AmmoType(base, kWeaponAmmoType).capacity = kAmmoCapacity;
  // The HUD writes the rounds in the hand and the reserve through the
  // image's one-integer format: empty, it draws empty texts.
  put_wide(base, kHudNumberFormat, "%d");
}

}  // namespace

std::vector<std::pair<uint32_t, float>> SyntheticImageFloats() {
  constexpr float pi = std::numbers::pi_v<float>;
  return {
      {kConstA80, 0.0f},
      {kConstAD8, 1.0f},
      {kImageHalf, 0.5f},
      {kImageTwo, 2.0f},
      {kImageThree, 3.0f},
      {kImageMinusOne, -1.0f},
      {kImageOneAndHalf, 1.5f},
      // The hands' sway filter: its decay a tick and its gain (at 0 the held
      // item's frame is looked along a null vector and is all NaN).
      {kConst37C8, 0.8f},
      {kSmoothScale, 0.2f},
      {kFullTurnRadians, 2.0f * pi},
      {kImageHalfPi, pi / 2.0f},
      {kImageByteToUnit, 1.0f / 255.0f},
      {kConst40DC, 1.0f / kExtraScaleOne},
      {kDegreesToRadians, pi / 180.0f},
      {kRadiansToDegrees, 180.0f / pi},
      {kFullTurnDegrees, 360.0f},
      // Half and three quarters of a turn in radians: the angle of a vector
      // and the rotations read them so.
      {kHalfTurn, pi},
      {kThreeQuarterTurn, 1.5f * pi},
      // The screen's width in screen units (640 by 480): a player's view
      // starts that wide, and a shot's spread is scaled by the share of it
      // the player's view takes (at 0 every bullet's direction is 0 / 0).
      {kShotAspectScale, 640.0f},
      // The screen's pixels per screen unit, as shares of its width and
      // height (the full screen is 320 by 240 units): each player's view
      // goes to its own part of the screen, and one without a part (a
      // network game's other players) off it. At 0 every view's device
      // viewport had no size and was drawn over the whole screen.
      {kImagePixelsPerUnitX, 1.0f / 320.0f},
      {kConst2EE8, 1.0f / 240.0f},
      // The share of the strafe and turn rates in the player's speed
      // measure, which plays the motion cycle (at 0 a strafe alone leaves
      // the cycle standing and the player in place); also the text's small
      // capitals and the guards' top skill speed.
      {kConst3720, 0.75f},
      // The unit of a 16-bit angle (a full turn is 65536): the joints'
      // key-frame angles and the roots' headings.
      {kConst414C, 2.0f * pi / 65536.0f},
  };
}

std::vector<std::pair<uint32_t, float>> SyntheticPadFloats() {
  return {
      // The analog buttons (A, B, X, Y, shoulders, triggers): a full press
      // scales to the filter's ceiling.
      {kAnalogFilterScale, 190.0f / 255.0f},
      // The game's stick filter keeps a sample inside the raw range
      // (kConstA88 is also the fixed-point scale of a cosine, 0x7FFF), and
      // its centre's running sum is rescaled to the full count of rest
      // samples; the game's axes put a full tilt at 80.
      {kConstA88, 32767.0f},
      {kStickRangeBottom, -32768.0f},
      {kConstA90, 3600.0f},
      {kStickScaleFirst, 80.0f / 32767.0f},
      {kStickScaleSecond, 1.0f},
  };
}

std::vector<std::pair<uint32_t, float>> SyntheticPromptRegionFloats() {
  return {{kPromptRegionLeft, 376.0f}, {kSecondPromptTop, 130.0f}, {kBackRegionTop, 225.0f}};
}

void WriteSyntheticGameTables(uint8_t* base) {
  // General, stage, the two frame pools and the strings' pool.
  const char* names[5] = {"general", "stage", "frame a", "frame b", "strings"};
  const uint32_t sizes[5] = {0x01000000, 0x00800000, 0x00100000, 0x00100000, 0x00010000};
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t name = kSyntheticStageArea + kPoolNamesAt + 16 * i;
    put_string(base, name, names[i]);
    Store32(base, PoolEntryAddress(i), name);
    Store32(base, PoolEntryAddress(i) + 4, sizes[i]);
    Store32(base, PoolEntryAddress(i) + 8, 0);
    Store32(base, PoolHeapWord(i), 0);
  }
  Store32(base, kCurrentPoolIndex, kPoolFrameA);
  Store32(base, game_main::kStageSwitchDelay, kStageSwitchFrames);
  // The pads drive the players, buttons included (0 would hand them to the
  // debug camera).
  for (uint32_t word : {kDebugModeWordA, kDebugModeWordB, kDebugModeWordC}) Store32(base, word, kPlayerControlMode);
  // The routine tables of the stage's named resources and model instances:
  // a stage switch releases each of them through the table's first routine.
  Store32(base, kConst3074, slots::NamedResourceDestroy.guest_address());
  Store32(base, kModelInstanceVtable, slots::ModelInstanceDestroy.guest_address());
}

SyntheticStageLayout WriteSyntheticStage(uint8_t* base) {
  const uint32_t area = kSyntheticStageArea;
  SyntheticStageLayout s;
  s.room_data = area + kRoomBlockAt;
  s.collision_data = area + kCollisionAt;
  s.collision_header = s.collision_data + 1028;
  s.setup_header = area + kSetupAt;
  s.rooms = kRooms;
  s.room_size = kRoomSize;
  s.portals = kRooms - 1;
  s.door_half_depth = kDoorHalfDepth;
  s.ai_list_id = kGuardListId;
  s.pickup_code = kPickupCode;
  s.guard_id = 0;
  s.weapon = kWeapon;
  s.weapon_ammo_type = kWeaponAmmoType;
  s.weapon_ammo = kWeaponAmmo;
  s.weapon_magazine = kWeaponMagazine;
  s.weapon_damage = kWeaponDamage;
  s.guard_down_flag = kGuardDownFlag;
  s.fall_wait_frames = kFallWaitFrames;
  s.stick_full_tilt = kStickFullTilt;
  s.cycle_travel = kCycleTravel;

  write_rooms(base, s.room_data);
  write_tiles(base, s.collision_header);
  write_models(base, area + kModelsAt, area + kTextsAt);
  const uint32_t held_weapon_at = WriteSyntheticAnimations(base, WriteSyntheticAssets(base, area + kAssetsAt));
  WriteSyntheticModelWords(base);

  // The guard watches: a loop that yields every frame until a hit reaches
  // it, then an alert loop; closed by the end the list scans stop at.
  AiList list;
  list.Label(0).Cmd(kAiTakeHitLatch, {B(static_cast<uint32_t>(s.guard_id)), B(1)}).Yield();
  s.ai_wait_offset = list.here();
  list.GotoFirst(0).Label(1).Yield();
  s.ai_alert_offset = list.here();
  list.GotoFirst(1).End();
  s.ai_list = area + kListsAt;
  rex::WriteBytes(base, s.ai_list, list.bytes().data(), list.bytes().size());

  // The stage's script: once the guard is down it lets its fall play out
  // (and it lie a while), then raises the objective's flag, and once every
  // objective is complete it ends the mission.
  AiList script;
  script.Label(0).Cmd(kAiCharacterDown, {B(static_cast<uint32_t>(s.guard_id)), B(1)}).Yield().GotoFirst(0);
  script.Label(1);
  for (uint32_t i = 0; i < kFallWaitFrames; ++i) script.Yield();
  script.Cmd(kAiSetGlobalFlags, {D(kGuardDownFlag)});
  script.Label(2).Cmd(kAiObjectivesComplete, {B(3)}).Yield().GotoFirst(2);
  script.Label(3).Cmd(kAiEndMission).Label(4).Yield().GotoFirst(4).End();
  s.runner_list = area + kRunnerListAt;
  rex::WriteBytes(base, s.runner_list, script.bytes().data(), script.bytes().size());
  write_items(base, area + kItemsAt);
  WriteSyntheticHeldWeapon(base, held_weapon_at, kWeapon);
  write_hit_reactions(base, area + kFallAt);
  write_motion(base, area + kMotionAt);

  SetupBuilder b;
  const float half = kRoomSize / 2.0f;
  const float quarter = kRoomSize / 4.0f;
  const int32_t player_pad = b.Pad({quarter, 0, half});
  // A match's further spawn pads, apart in room 1 (on its first tile, where
  // z is at least x), so each player of a match starts on a pad of its own.
  const std::array<int32_t, 3> match_pads = {b.Pad({quarter, 0, kRoomSize - 70}), b.Pad({half + 50, 0, kRoomSize - 70}),
                                             b.Pad({40, 0, quarter + 20})};
  // Beyond the door on the way into room 3 the pickup, further on the guard
  // (both on room 3's first tile), facing the door.
  const int32_t pickup_pad = b.Pad({2 * kRoomSize + 60, 0, half});
  const int32_t guard_pad = b.Pad({2 * kRoomSize + 180, 0, half});
  // The door's box: in the portal at x = 800, its look axis (z) along the
  // portal's 400 units, its side axis (x) across it, as high as the room
  // (its up axis, turned down below, from 0 to -200).
  const int32_t door_pad =
      b.BoundPad({2.0f * kRoomSize - 2.0f, 0, half}, {-kDoorHalfDepth, kDoorHalfDepth, -kRoomHeight, 0, -half, half});
  s.player_x = quarter;
  s.player_z = half;

  s.door_record = b.Object(1, kDoorModel, door_pad - kBoundPadBase);
  b.Set32(s.door_record, kObjFlags, kDoorPortalFlag);
  // Amounts in the set-up unit (16.16): fully open at 1, speeding up by
  // 1/256 a tick to 1/16 a tick, so an opening takes about half a second.
  b.Set32(s.door_record, 132, 0x10000);  // full open
  b.Set32(s.door_record, 136, 0x10000);  // no shape from fully open on
  b.Set32(s.door_record, 140, 0x100);    // acceleration
  b.Set32(s.door_record, 144, 0x100);    // deceleration
  b.Set32(s.door_record, 148, 0x1000);   // top speed
  b.Set16(s.door_record, 154, kDoorRisesType);
  b.Set32(s.door_record, 160, 180);  // three seconds open
  b.Set32(s.door_record, 164, 1);

  s.pickup_record = b.Object(8, kPickupModel, pickup_pad);
  b.Set8(s.pickup_record, 128, kPickupCode);
  // Its model at its own size: the record's extra scale in the image's unit
  // (at 0 the model's matrix has no extent and draws nothing).
  b.Set16(s.pickup_record, 0, kExtraScaleOne);

  s.guard_record = b.Add(9);
  b.Set16(s.guard_record, 4, static_cast<uint16_t>(s.guard_id));
  b.Set16(s.guard_record, 6, static_cast<uint16_t>(guard_pad));
  b.Set16(s.guard_record, 8, kGuardBody);
  b.Set16(s.guard_record, 10, static_cast<uint16_t>(kGuardListId));
  b.Set16(s.guard_record, 22, 0xFFFF);

  // Objective 0: the guard is down.
  s.objective_record = b.Add(kObjectiveStart);
  b.Set32(s.objective_record, 4, 0);
  const int32_t test = b.Add(kObjectiveAiFlags);
  b.Set32(test, 4, kGuardDownFlag);
  b.Add(kObjectiveEnd);

  // The player's list for the solo game (selector 0): its spawn pad, the
  // weapon alone in the first hand, its ammunition, then the end.
  std::vector<uint8_t> players;
  const auto word = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int k = 0; k < 4; ++k) v.push_back(static_cast<uint8_t>(x >> (24 - 8 * k)));
  };
  // The solo player starts on the first spawn pad; the players of a match
  // on the pads the host gives them.
  for (uint32_t w : {0u, static_cast<uint32_t>(player_pad), 0u}) word(players, w);
  for (const int32_t pad : match_pads)
    for (uint32_t w : {0u, static_cast<uint32_t>(pad), 0u}) word(players, w);
  for (uint32_t w : {1u, static_cast<uint32_t>(kWeapon), 0xFFFFFFFFu, 0u}) word(players, w);
  for (uint32_t w : {2u, static_cast<uint32_t>(kWeaponAmmoType), static_cast<uint32_t>(kWeaponAmmo), 0u})
    word(players, w);
  word(players, 9);
  b.SetSection(2, players);
  // The stage's AI lists: {list, id} up to a list word of 0.
  std::vector<uint8_t> lists;
  for (uint32_t w : {s.ai_list, static_cast<uint32_t>(kGuardListId), s.runner_list,
                     static_cast<uint32_t>(kRunnerListId), 0u, 0u})
    word(lists, w);
  b.SetSection(5, lists);
  b.Write(base, s.setup_header);
  // No route labels.
  Store32(base, s.setup_header + 32, 0);
  Store32(base, s.setup_header + 36, 0);
  // Each pad names the floor tile it stands on by the tile's label.
  const uint32_t pads = Load32(base, s.setup_header + 4 * kSetupPadSection);
  const uint32_t bound_pads = Load32(base, s.setup_header + 4 * kSetupBoundPadSection);
  const uint32_t door = bound_pads + kBoundPadSize * static_cast<uint32_t>(door_pad - kBoundPadBase);
  const auto label = [&](int32_t tile) { return area + kTextsAt + 0x200 + 8 * static_cast<uint32_t>(tile); };
  for (int32_t tile = 1; tile <= 2 * kRooms; ++tile)
    put_string(base, label(tile), ("p" + std::to_string(tile) + "a").c_str());
  // The pads in the rooms stand on their room's first tile, the door's
  // (just inside room 2) on room 2's second.
  const auto pad_at = [&](int32_t pad) { return pads + kPadSize * static_cast<uint32_t>(pad); };
  const std::pair<uint32_t, int32_t> floors[] = {{pad_at(player_pad), 1},  {pad_at(match_pads[0]), 1},
                                                 {pad_at(match_pads[1]), 1}, {pad_at(match_pads[2]), 1},
                                                 {pad_at(pickup_pad), 5},  {pad_at(guard_pad), 5},
                                                 {door, 4}};
  for (const auto& [pad, tile] : floors) Store32(base, pad + 36, label(tile));
  // The door's pad points its up axis down: a plain door travels against
  // its pad's up by the pad's up span, so it rises into the ceiling.
  StoreF32(base, door + 16, -1.0f);
  s.guard_pad = pads + kPadSize * static_cast<uint32_t>(guard_pad);
  s.player_pad = pads + kPadSize * static_cast<uint32_t>(player_pad);

  write_settings(base, s);
  write_stage_row(base, area);
  write_stage_constants(base);
  return s;
}

}  // namespace tb::test
