// The class tables and registrations of the shared world's classes. The
// game's static initialisers make them before the main program; the port
// makes them at network start.
#include "net_replication/game_events.h"
#include "net_replication/net_replication.h"
#include "net_replication/ordered_messages.h"
#include "net_transport/control_messages.h"
#include "net_transport/net_messages.h"

using namespace tb;

namespace {

// Gives each message class listed here a table of its operations and registers it under its class
// id. The rows in SharedWorldClassesRegister are the only input: for each one, install fills the
// table, then the loop writes the name and hands record, name and factory to NetClassRegister. The
// row's index picks the class word, table, record and name slot alike, so two rows must not share
// an index. A row with class id 0 stops after its table.
struct ClassSpec {
  uint32_t index;
  uint32_t class_id;  // 0: a base class, not registered
  const char* name;
  // May be null only where class_id is 0, because the registration loop dereferences it for every
  // other row.
  rex::GuestFunctionSlot* factory;
  uint32_t sequence_bits;
  std::initializer_list<ClassOperation> operations;
  rex::GuestFunctionSlot* copy_from;  // or the class's own operation after the base's
};

// The copy operation goes in last, as a separate store into the table that UsePortClassTable was
// given.
void install(uint8_t* base, const ClassSpec& c) {
  // Tables lie back to back, four bytes to an entry, so index 2 starts 8 * kSharedWorldTableWords
  // bytes past the first.
  const uint32_t table = kSharedWorldClassTables + c.index * 4 * kSharedWorldTableWords;
  UsePortClassTable(base, SharedWorldClassWordAt(c.index), table, c.operations);
  // When the class word does not hold this table's address after the call, the class is not using
  // this table and the copy entry is not written.
  if (Load32(base, SharedWorldClassWordAt(c.index)) != table) return;
  // The table holds guest addresses, hence the conversion from the slot. Rows with a null
  // copy_from, such as ThingPres and EffectEvt, keep whatever the entry already has.
  if (c.copy_from != nullptr) Store32(base, table + 4 * kMessageOpCopyFrom, rex::GuestRoutineAddress(*c.copy_from));
}

}  // namespace

// AmountAdd and AmountSub share destroy, write, read and copy, and differ only in factory, class
// id and apply. GenWait shares just their destroy, so a change to the shared write or read alters
// the first two classes together.
TB_GUEST_SIGNED_FUNCTION(SharedWorldClassesRegister) {
  // Each operations list only points at an array that lives as long as this local, so a ClassSpec
  // copied out of the function would be left dangling.
  const ClassSpec classes[] = {
      {kClassOrderedBase, 0, nullptr, nullptr, 0, {{kMessageOpDestroy, &slots::OrderedMessageDestroy}}, &slots::OrderedCopyFrom},
      {kClassPlayerHit,
       kPlayerHitClassId,
       "PlayerHit",
       &slots::PlayerHitMessageCreate,
       0,
       {{kMessageOpDestroy, &slots::PlayerHitMessageDestroy},
        {kMessageOpClassId, &slots::PlayerHitMessageClassId},
        {kMessageOpWrite, &slots::PlayerHitMessageWrite},
        {kMessageOpRead, &slots::PlayerHitMessageRead},
        {kMessageOpApply, &slots::PlayerHitApply}},
       &slots::PlayerHitMessageCopyFrom},
      {kClassStateChange,
       kObjectStateChangeClassId,
       "ObjState",
       &slots::ObjectStateChangeCreate,
       kObjectStateChangeSequenceBits,
       {{kMessageOpDestroy, &slots::ObjectStateChangeDestroy},
        {kMessageOpClassId, &slots::ObjectStateChangeClassId},
        {kMessageOpWrite, &slots::ObjectStateChangeWrite},
        {kMessageOpRead, &slots::ObjectStateChangeRead},
        {kMessageOpApply, &slots::ObjectStateChangeApply}},
       &slots::ObjectStateChangeCopyFrom},
      {kClassAmountAdd,
       kAmountAddClassId,
       "AmountAdd",
       &slots::ObjectAmountAddCreate,
       0,
       {{kMessageOpDestroy, &slots::ObjectAmountDestroy},
        {kMessageOpClassId, &slots::ObjectAmountAddClassId},
        {kMessageOpWrite, &slots::ObjectAmountWrite},
        {kMessageOpRead, &slots::ObjectAmountRead},
        {kMessageOpApply, &slots::ObjectAmountAddApply}},
       &slots::ObjectAmountCopyFrom},
      {kClassAmountSubtract,
       kAmountSubtractClassId,
       "AmountSub",
       &slots::ObjectAmountSubtractCreate,
       0,
       {{kMessageOpDestroy, &slots::ObjectAmountDestroy},
        {kMessageOpClassId, &slots::ObjectAmountSubtractClassId},
        {kMessageOpWrite, &slots::ObjectAmountWrite},
        {kMessageOpRead, &slots::ObjectAmountRead},
        {kMessageOpApply, &slots::ObjectAmountSubtractApply}},
       &slots::ObjectAmountCopyFrom},
      {kClassGenerationWait,
       kGenerationWaitClassId,
       "GenWait",
       &slots::ObjectGenerationWaitCreate,
       0,
       {{kMessageOpDestroy, &slots::ObjectAmountDestroy},
        {kMessageOpClassId, &slots::ObjectGenerationWaitClassId},
        {kMessageOpWrite, &slots::ObjectGenerationWaitWrite},
        {kMessageOpRead, &slots::ObjectGenerationWaitRead},
        {kMessageOpApply, &slots::ObjectGenerationWaitApply}},
       &slots::ObjectGenerationWaitCopyFrom},
      {kClassThingPresence,
       kThingPresenceClassId,
       "ThingPres",
       &slots::ThingPresenceCreate,
       0,
       {{kMessageOpClassId, &slots::ThingPresenceClassId},
        {kMessageOpWrite, &slots::ThingPresenceWrite},
        {kMessageOpRead, &slots::ThingPresenceRead},
        {kMessageOpApply, &slots::ThingPresenceApply}},
       nullptr},
      {kClassEffectEvent,
       kEffectEventClassId,
       "EffectEvt",
       &slots::EffectEventCreate,
       0,
       {{kMessageOpClassId, &slots::EffectEventClassId},
        {kMessageOpWrite, &slots::EffectEventWrite},
        {kMessageOpRead, &slots::EffectEventRead},
        {kMessageOpApply, &slots::EffectEventApply}},
       nullptr},
      {kClassWeaponFire,
       kWeaponFireClassId,
       "WeaponFire",
       &slots::WeaponFireCreate,
       0,
       {{kMessageOpDestroy, &slots::WeaponFireDestroy},
        {kMessageOpClassId, &slots::WeaponFireClassId},
        {kMessageOpWrite, &slots::WeaponFireWrite},
        {kMessageOpRead, &slots::WeaponFireRead},
        {kMessageOpApply, &slots::WeaponFireArrive}},
       &slots::RemoteWeaponFireApply},
  };
  // The WeaponFire row passes RemoteWeaponFireApply as copy_from, and install stores that at
  // kMessageOpCopyFrom. If the two numbers differed, a call through the replay slot would reach
  // another entry.
  static_assert(kWeaponFireReplaySlot == kMessageOpCopyFrom, "the class's own operation takes the copy's place");
  for (const ClassSpec& c : classes) {
    install(base, c);
    // The ordered base needs a table but has no name or factory, so going on would dereference
    // null.
    if (c.class_id == 0) continue;
    const uint32_t record = kSharedWorldClassRecords + c.index * uint32_t{sizeof(NetClassInfo)};
    const uint32_t name = kSharedWorldClassNames + c.index * kClassNameSize;
    // Registration receives the guest address of the name, not the host string, so the bytes have
    // to be in place before the call.
    WriteClassName(base, name, c.name);
    slots::NetClassRegister.Call(ctx, base, record, c.class_id, name, rex::GuestRoutineAddress(*c.factory),
                                 c.sequence_bits, 0u);
  }
}
