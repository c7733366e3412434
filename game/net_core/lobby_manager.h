#pragma once
// The lobby manager (159 network properties of the lobby and the match), the
// definitions of its properties and of the 19 properties of every peer, the
// peer property list, and the lobby handlers of three owner domains: the
// lobby manager (0), the network objects (1) and the peers (2).
#include "net_records/net_object_records.h"
#include "net_records/properties.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// ---- The lobby manager ------------------------------------------------------

inline constexpr uint32_t kLobbyProperties = 159;
inline constexpr uint32_t kLobbyManagerSize = 8348;
inline constexpr uint32_t kLobbyManagerClass = 0x82018AD4;
// Snapshot-backed option properties (one word more: their snapshot byte).
inline constexpr uint32_t kSnapshotPropertyClass = 0x82018A2C;
inline constexpr uint32_t kSnapshotLimitPropertyClass = 0x82018A48;
inline constexpr uint32_t kLobbyStartPropertyClass = 0x82018A64;
inline constexpr uint32_t kLobbyPhasePropertyClass = 0x82018A80;
inline constexpr uint32_t kSnapshotWordAt = 52;
// The option properties 10..20 and their bytes.
inline constexpr uint32_t kFirstOption = 10, kOptions = 11;
inline constexpr uint32_t kLobbySnapshotFlag = 1167;
inline constexpr uint32_t kLobbyArmedExtra = 172;
// The three tables: 64 object states, 4 hold times, 64 respawn states.
inline constexpr uint32_t kObjectStateFirst = 27, kHoldTimeFirst = 91, kRespawnFirst = 95;
inline constexpr uint32_t kPeerMatchFlagProperty = 228;
// The dismissal (24) and left (25) properties a peer's lobby state test reads.
inline constexpr uint32_t kLobbyProperty24 = 1328, kLobbyProperty25 = 1380;

// Where property k lies in the manager.
constexpr uint32_t LobbyPropertyOffset(uint32_t k) {
  if (k <= 2) return 16 + 52 * k;
  if (k <= 9) return 176 + 52 * (k - 3);
  if (k <= 20) return 540 + 56 * (k - 10);
  if (k <= 26) return 1172 + 52 * (k - 21);
  return 1484 + 52 * (k - 27);
}
static_assert(LobbyPropertyOffset(21) == kLobbyHandlersReadyProperty && LobbyPropertyOffset(22) == kLobbySyncPhaseProperty);
static_assert(LobbyPropertyOffset(23) == kLobbyStepDoneProperty && LobbyPropertyOffset(4) == kPeerMatchFlagProperty);
static_assert(LobbyPropertyOffset(91) == 4812 && LobbyPropertyOffset(95) == 5020 && LobbyPropertyOffset(158) + 52 == kLobbyManagerSize);
static_assert(LobbyPropertyOffset(24) == kLobbyProperty24 && LobbyPropertyOffset(25) == kLobbyProperty25);

// ---- Definition blocks ------------------------------------------------------

inline constexpr uint32_t kLobbyDefinitionBlockClass = 0x82018AE0;
inline constexpr uint32_t kPeerDefinitionBlock = 0x83078A74;
inline constexpr uint32_t kPeerDefinitionBlockClass = 0x82018B34;
inline constexpr uint32_t kPeerDefinitions = 19;
inline constexpr uint32_t kPeerOwnerLimit = 64;
// Sizes of the definition records by value kind.
inline constexpr uint32_t kBoolDefinitionSize = 28, kByteDefinitionSize = 36, kWordDefinitionSize = 44;

struct LobbyDefinitionSpec {
  PropertyValueKind kind;
  uint32_t mode;  // 1 host's value, 2 each console's own, 3 one per peer set by the host
  int32_t fallback, minimum, maximum;
  bool variable;
};
// Definition k of the lobby block, and of the peer block, as configured.
LobbyDefinitionSpec LobbyDefinitionOf(uint32_t k);
LobbyDefinitionSpec PeerDefinitionOf(uint32_t k);
// Where definition k lies, from the block's start.
uint32_t LobbyDefinitionOffset(uint32_t k);
uint32_t PeerDefinitionOffset(uint32_t k);

// ---- The peer property list -------------------------------------------------

inline constexpr uint32_t kPeerPropertyCount = 19;
inline constexpr uint32_t kPeerCounterPropertyClass = 0x82018B3C;  // property 5
inline constexpr uint32_t kPeerProperty11Class = 0x82018B58;
// Properties 0..5 are the host's; 6..18 the peer's own.
inline constexpr uint32_t kPeerHostProperties = 6;
inline constexpr uint32_t kPeerIdBits = 7;
inline constexpr uint32_t kPeerLobbyStateWaitMs = 5000;

// ---- Handlers ---------------------------------------------------------------

inline constexpr uint32_t kLobbyDomainHandler = 0x830771B0;
inline constexpr uint32_t kLobbyDomainHandlerClass = 0x82018A9C;
inline constexpr uint32_t kObjectDomainHandlerClass = 0x82018818;
inline constexpr uint32_t kPeerDomainHandler = 0x83078A4C;
inline constexpr uint32_t kPeerDomainHandlerClass = 0x82018AFC;
inline constexpr uint32_t kBlockPrepareSlot = 4;
inline constexpr uint32_t kNetRefKindObject = 2;
inline constexpr uint32_t kPeerRefKindPeer = 2;

// The image's class tables name operations whose addresses are not known;
// the port's translations are put at the addresses those tables hold, where
// no function answers yet, so the game's tables dispatch to them.
void BindLobbyDomainOperations(uint8_t* base);

}  // namespace tb

// (): the three handlers registered, both definition blocks built, the lobby
// owner reference made: what the game's static initialisers do.
TB_DECLARE_GUEST_SIGNED(LobbyDomainsStaticInit, 0, void())

// The lobby manager.
TB_DECLARE_GUEST_SIGNED(LobbyManagerConstruct, 0x8214E590, uint32_t(uint32_t))
// (manager, flags) -> manager; (manager).
TB_DECLARE_GUEST_SIGNED(LobbyManagerDelete, 0x8214EAC8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyManagerDestroy, 0x8214E8C8, void(uint32_t))
// (manager): the class's create slot; every property linked, given its
// default and bound when a lobby owner record exists. Also known as
// LobbyPropertiesLink.
TB_DECLARE_GUEST_SIGNED(LobbyManagerCreateProperties, 0x8214FDB0, void(uint32_t))
// (manager, owner record): each property's sync state by its mode.
TB_DECLARE_GUEST_SIGNED(LobbyPropertiesBind, 0x8214F228, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyPropertiesRebind, 0, void(uint32_t, uint32_t))
// (manager, byte): the suspended byte of all but properties 21..23 := !byte.
// Also known as LobbyPropertiesFlagSet.
TB_DECLARE_GUEST_SIGNED(LobbyPropertiesSuspend, 0x8214F4A8, void(uint32_t, uint8_t))
// (manager): the snapshot from properties 10..20. Also known as LobbyOptionsCapture.
TB_DECLARE_GUEST_SIGNED(LobbyRecordSetup, 0x8214FAE8, void(uint32_t))
// (manager, peer) -> 1 when the peer holds properties 9..20.
TB_DECLARE_GUEST_SIGNED(LobbyPropertyPassB, 0x8214F908, uint32_t(uint32_t, uint32_t))
// (manager) -> 1 off the host, else when every peer holds the three tables.
TB_DECLARE_GUEST_SIGNED(AllPeersReadyCheck, 0x8214FCF0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(AllPeersMatchFlagClearTest, 0x8214F828, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbySlotScan, 0x8214FA78, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(SessionPropertiesReset, 0x8214FC40, void(uint32_t))
// (option property) -> its snapshot byte while a match runs, else its value.
TB_DECLARE_GUEST_SIGNED(SnapshotPropertyValueGet, 0x8214EC10, uint32_t(uint32_t))
// (option property, owner record) -> the same for an owner: the snapshot
// byte only when the owner is this console's record.
TB_DECLARE_GUEST_SIGNED(LobbyOptionGet, 0, uint32_t(uint32_t, uint32_t))
// (manager, property, peer) -> 1: every peer may hold the lobby's values.
TB_DECLARE_GUEST_SIGNED(LobbyManagerScopeTest, 0, uint32_t())
// (property, flags) -> property: the byte property class's deleting destructor.
TB_DECLARE_GUEST_SIGNED(BoolPropertyDelete, 0x8214E4D0, uint32_t(uint32_t, uint32_t))
// (property, flags) -> property: the lobby's own property classes' deleting
// destructor, the property base's destruction and free.
TB_DECLARE_GUEST_SIGNED(LobbyPropertyRecordDelete, 0, uint32_t(uint32_t, uint32_t))

// Definitions.
TB_DECLARE_GUEST_SIGNED(LobbyDefinitionsBuild, 0x821504E8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyDefinitionsConfigure, 0x8214EDF0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyDefinitionBlockDestroy, 0x82150C58, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerDefinitionsBuild, 0x82150F40, void())
TB_DECLARE_GUEST_SIGNED(PeerDefinitionsConfigure, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerDefinitionBlockDestroy, 0x82151390, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PropertyDefinitionDelete, 0x82150490, uint32_t(uint32_t, uint32_t))

// The lobby domain (handler 0).
TB_DECLARE_GUEST_SIGNED(LobbyDomainPrepare, 0x82150E00, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyDomainReadyTest, 0x8214ECB8, uint32_t())
TB_DECLARE_GUEST_SIGNED(LobbyDomainDiscardPending, 0x8214ED08, void())
TB_DECLARE_GUEST_SIGNED(LobbyDomainValuesEnable, 0x82150E68, void(uint32_t, uint8_t))
TB_DECLARE_GUEST_SIGNED(LobbyDomainPhaseForward, 0x8214EC98, void())
TB_DECLARE_GUEST_SIGNED(LobbyDomainSessionRefresh, 0x8214EC90, void())
TB_DECLARE_GUEST_SIGNED(LobbyHandlerNoOp, 0x8214ECB4, void())
TB_DECLARE_GUEST_SIGNED(LobbyDomainHandlerDelete, 0x8214E530, uint32_t(uint32_t, uint32_t))
// (handler): the manager's properties re-linked with their defaults.
TB_DECLARE_GUEST_SIGNED(LobbyDomainRebuild, 0, void())
// (handler, word): bound to the lobby owner record at network start.
TB_DECLARE_GUEST_SIGNED(LobbyDomainStart, 0, void(uint32_t))
// (handler, owner record).
TB_DECLARE_GUEST_SIGNED(LobbyWritersAssign, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyWritersReassign, 0, void(uint32_t, uint32_t))
// (handler, peer record).
TB_DECLARE_GUEST_SIGNED(LobbyHandlerResetAll, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(LobbyDomainForgetPeer, 0, void(uint32_t, uint32_t))
// (handler, reference, definition) -> property; (handler, stream, reference,
// definition); (handler, stream, reference out, definition word out).
TB_DECLARE_GUEST(LobbyHandlerPropertyGet, 0)
TB_DECLARE_GUEST(LobbyHandlerRefWrite, 0)
TB_DECLARE_GUEST_SIGNED(LobbyHandlerRefRead, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))

// The network-object domain (handler 1).
TB_DECLARE_GUEST_SIGNED(NetObjectDomainHandlerDelete, 0x8214B1D8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST(NetObjectDomainPrepare, 0x8214B2A8)
TB_DECLARE_GUEST_SIGNED(NetObjectDomainRebuild, 0x8214B310, void())
TB_DECLARE_GUEST(NetObjectDomainStart, 0x8214B390)
TB_DECLARE_GUEST(NetObjectDomainCallA, 0x8214B428)
TB_DECLARE_GUEST(NetObjectDomainCallB, 0x8214B4C0)
TB_DECLARE_GUEST_SIGNED(NetObjectDomainResetForPeer, 0x8214B688, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectDomainFindProperty, 0x8214C050, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectHandlerCleanTest, 0, uint32_t())
TB_DECLARE_GUEST_SIGNED(NetObjectHandlerCommit, 0, void())
TB_DECLARE_GUEST_SIGNED(NetObjectDomainForgetPeer, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectHandlerRefWrite, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(NetObjectHandlerRefRead, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))

// ({peer record, now}, array of object addresses, low, high): the objects
// between both indexes sent to the peer longest ago first. Also known as
// NetObjectSortByAge.
TB_DECLARE_GUEST_SIGNED(SendCandidateSort, 0x8214C5C0, void(uint32_t, uint32_t, int32_t, int32_t))

// The peer domain (handler 2).
TB_DECLARE_GUEST(PeerDomainRebuild, 0x82153AC0)
TB_DECLARE_GUEST(PeerDomainValuesEnable, 0x82153C28)
TB_DECLARE_GUEST(PeerDomainForgetPeer, 0x82153FC0)
TB_DECLARE_GUEST_SIGNED(PeerDomainPropertyFind, 0x82152B48, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerDomainHandlerDelete, 0x82150EE0, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerDomainNoOpA, 0x82150E94, void())
TB_DECLARE_GUEST_SIGNED(PeerDomainNoOpB, 0x82152A74, void())
TB_DECLARE_GUEST_SIGNED(PeerDomainNoOpC, 0x82152AF0, void())
TB_DECLARE_GUEST_SIGNED(PeerHandlerWidthInit, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerDomainStart, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerHandlerRefWrite, 0, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerHandlerRefRead, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (property) -> the peer that owns it, or 0.
TB_DECLARE_GUEST_SIGNED(PeerHandlerOwnerGet, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST(PeerHandlerBind, 0)
TB_DECLARE_GUEST(PeerHandlerRebind, 0)
TB_DECLARE_GUEST(PeerHandlerCleanTest, 0)
TB_DECLARE_GUEST(PeerHandlerCommit, 0)
TB_DECLARE_GUEST(PeerHandlerResetAll, 0)

// The peer property list: the class's create slot, its owner bindings, its
// send filter and its deleting destructor.
TB_DECLARE_GUEST_SIGNED(PeerPropertiesLink, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerPropertiesBind, 0, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerPropertiesRebind, 0, void(uint32_t, uint32_t))
// (list, property, target peer) -> 1 when the property may go to the target.
TB_DECLARE_GUEST_SIGNED(PeerPropertySendFilter, 0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerPropertyBlockDelete, 0, uint32_t(uint32_t, uint32_t))
// (peer): property 5 advanced, -1, 0 .. 30, 0 ...
TB_DECLARE_GUEST_SIGNED(PeerSlotNumberSet, 0x82154080, void(uint32_t))
// (peer) -> 1 when every staying peer holds every drop under way;
// (peer) -> 1 once the peer reports the lobby's state, or 5,000 ms after it
// began to wait.
TB_DECLARE_GUEST_SIGNED(PeerDropAgreedTest, 0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PeerLobbyStateTest, 0, uint32_t(uint32_t))
// (peer): property 2 cleared; on this console's record also every peer's
// property 3 and counters.
TB_DECLARE_GUEST_SIGNED(PeerNumbersReset, 0x821538A8, void(uint32_t))
// (property): PeerNumbersReset of the peer that owns the changed property;
// a peer property class's change operation.
TB_DECLARE_GUEST_SIGNED(PeerNumbersResetOnChange, 0x82153A78, void(uint32_t))
