#pragma once
// The network players: the table of 36 pooled objects and their class
// operations, local numbering and remote creation, network ids, the queries,
// the block of 31 replicated properties with its definitions, the per-frame
// player step and the sign-in and join check of a local user.
#include "net_records/net_object_records.h"
#include "net_records/net_player.h"
#include "tb_pch.h"

namespace tb {

inline constexpr uint32_t kNetPlayerTableWord = 0x83078CF0;
inline constexpr uint32_t kNetPlayersNumbered = 0x83078CF4;  // u8
inline constexpr uint32_t kNetPlayersInUse = 0x83078CF5;     // u8
inline constexpr uint32_t kNetUserJoined = 0x83078CF8;       // u8[4]
inline constexpr uint32_t kNetIdSerial = 0x83078CFC;
inline constexpr uint32_t kFreeObjectIndices = 0x83078D3C;   // IdList of 0..127
inline constexpr uint32_t kNetPlayerDefinitions = kObjectDefinitionBlock;
// Word of the image the definitions' block header takes.
inline constexpr uint32_t kNetPlayerDefinitionsHeader = 0x820199DC;
inline constexpr uint32_t kNetPlayerDomain = 1;
inline constexpr uint32_t kObjectIndices = 128;
inline constexpr uint32_t kNetIdSerials = 10000;
inline constexpr uint32_t kLocalNumbers = 4;
inline constexpr uint32_t kNetUsers = 4;
inline constexpr uint32_t kNetPlayerNameBytes = 16;

inline constexpr uint32_t kNetPlayerDefinitionsClass = 0x82018CCC;
inline constexpr uint32_t kNetPlayerDefinitionsBaseClass = 0x82018C7C;
inline constexpr uint32_t kNetPlayerBlockClass = 0x82018CD4;
inline constexpr uint32_t kNetPlayerBlockBaseClass = 0x82018CA0;
inline constexpr uint32_t kNetPlayerPropertyCount = 31;
inline constexpr uint32_t kNetPlayerBaseProperties = 6;
inline constexpr uint32_t kNetPlayerBlockBytes = 1648;
// The block's owner and, in its wider property 3, the object index word.
inline constexpr uint32_t kBlockOwner = 344;
inline constexpr uint32_t kBlockWideZero = 224, kBlockWideIndex = 228, kBlockWideByte = 232;
struct NetPlayerPropertyBlock {
  uint8_t properties0[kBlockWideZero];
  be<uint32_t> wide_zero;   // +224
  be<uint32_t> wide_index;  // +228, the object index word
  uint8_t wide_byte;        // +232
  uint8_t properties233[kBlockOwner - kBlockWideByte - 1];
  be<uint32_t> owner;       // +344, the network player
};
static_assert(offsetof(NetPlayerPropertyBlock, wide_index) == kBlockWideIndex &&
              offsetof(NetPlayerPropertyBlock, wide_byte) == kBlockWideByte &&
              offsetof(NetPlayerPropertyBlock, owner) == kBlockOwner);

// A property's definition index and where it sits in the block.
struct NetPlayerPropertyInfo {
  uint32_t block_offset;
  uint32_t definition_offset;  // in the definitions record
  uint32_t kind;               // kValueBool .. kValueInt32
  uint32_t scope;              // 1, 2 or 3
  int32_t fallback;            // default
  int32_t minimum, maximum;    // 8-bit and 32-bit kinds
  uint32_t bits;
  bool variable;               // 32-bit length-coded form
};
// By definition index 0..30.
const NetPlayerPropertyInfo& NetPlayerPropertyAt(uint32_t index);
// The block offset of property `index`.
inline constexpr uint32_t kNetPlayerPropertyOffsets[kNetPlayerPropertyCount] = {
    120,  16,   68,   172,  240,  292,  348,  400,  452,  504,  556,  608,  660,  712,  764,  816,
    868,  920,  972,  1024, 1076, 1128, 1180, 1232, 1284, 1336, 1388, 1440, 1492, 1544, 1596};
// The address of property `index` of a network player.
inline constexpr uint32_t NetPlayerProperty(uint32_t player, uint32_t index) {
  return player + netplayer::kPropertyBlock + kNetPlayerPropertyOffsets[index];
}
inline constexpr uint32_t kPropPlayerIndex = 8, kPropSpawnSlot = 9, kPropHand1Item = 10, kPropHand0Item = 11;
// The lobby owner numbers the players, so the player index of every network
// player is bound to it: sent from the console that owns the lobby, received
// everywhere else. Rebinds a player made before the owner was known; nothing
// while no console owns the lobby.
void NetPlayerIndexBindToLobbyOwner(PPCContext& ctx, uint8_t* base, uint32_t player);
inline constexpr uint32_t kPropAnnounce = 1, kPropLocalPublish = 5, kPropPeerValue = 7, kPropHand0State = 26;
inline constexpr uint32_t kPropPeerCards = 27;  // 27..30

// Class slots (numbers) of the network player, as the callers use them.
inline constexpr uint32_t kNetPlayerSlotDelete = 0, kNetPlayerSlotTaken = 1, kNetPlayerSlotSetUp = 2;
inline constexpr uint32_t kNetPlayerSlotDeactivate = 3, kNetPlayerSlotSpare = 4, kNetPlayerSlotType = 5;
inline constexpr uint32_t kNetPlayerSlotAttach = 6, kNetPlayerSlotRegister = 7, kNetPlayerSlotRelease = 8;
inline constexpr uint32_t kNetPlayerSlotSession = 9, kNetPlayerSlotPublish = 10, kNetPlayerSlotReady = 11;
inline constexpr uint32_t kNetPlayerSlotSpawned = 14;
// The block's class slots (bytes): the relevance test and the link.
inline constexpr uint32_t kBlockCheckSlot = 4, kBlockLinkSlot = 8;

// The class tables of the image reach the port's bodies (entries the
// indirect-call table does not answer yet); run before the table is built.
void BindNetPlayerOperations(uint8_t* base);

}  // namespace tb

