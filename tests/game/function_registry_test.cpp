// Every guest function of the game is declared once: one name per guest
// address and one address per name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "debug_menu/debug_menu.h"
#include "debug_menu/menu_drawing.h"
#include "net_core/net_core.h"
#include "net_session/net_drivers.h"
#include "scene/scene.h"
#include "tb_pch.h"

namespace {

TEST(GameFunctionRegistry, EachAddressAndNameIsDeclaredOnce) {
  std::map<uint32_t, std::string> by_address;
  std::map<std::string, uint32_t> by_name;
  for (const rex::GuestFunctionSlot* slot : rex::GuestSlots()) {
    const std::string name = slot->name();
    auto [named, fresh_name] = by_name.emplace(name, slot->guest_address());
    EXPECT_TRUE(fresh_name) << name << " is declared twice";
    if (!slot->guest_address()) continue;
    auto [at, fresh_address] = by_address.emplace(slot->guest_address(), name);
    EXPECT_TRUE(fresh_address) << "guest 0x" << std::hex << slot->guest_address() << " is both "
                               << at->second << " and " << name;
  }
  EXPECT_FALSE(by_address.empty());
}

TEST(GameFunctionRegistry, GuestAddressesReachTheirDeclaredFunctions) {
  // Function pointers of the game are guest addresses: each must find its
  // declared slot.
  const std::pair<uint32_t, const rex::GuestFunctionSlot*> cases[] = {
      {0x820920A8, &tb::slots::DebugMenuAddMessage},
      {0x823A64B0, &tb::slots::LoadSceneResource},
      {0x8214C5A8, &tb::slots::NetStatsOverlayDraw},
  };
  for (const auto& [address, slot] : cases) {
    EXPECT_EQ(rex::FindGuestSlot(address), slot) << slot->name();
  }
}

// Routines that callers reach at the address their Part gives, once built
// under another name at address 0: each address now holds a built function.
TEST(GameFunctionRegistry, SeamAddressesHoldBuiltFunctions) {
  for (uint32_t address : {0x820B40E8u, 0x820B46A8u, 0x820B4768u, 0x820BF428u, 0x820CDC70u, 0x820E83F8u,
                           0x820DD4DCu, 0x820DD4F4u, 0x820D43E8u, 0x820D4698u, 0x82119178u, 0x82127808u,
                           0x820CC060u, 0x820CC098u, 0x8218DE00u, 0x8218DFF8u, 0x8235E4A8u, 0x820B1FA0u,
                           0x820CBFB8u, 0x82121140u, 0x821211C0u, 0x8214D120u, 0x82159BE0u, 0x82159418u,
                           0x820E8C18u, 0x820E8C88u, 0x82108ED0u, 0x82118AB8u}) {
    const rex::GuestFunctionSlot* slot = rex::FindGuestSlot(address);
    ASSERT_NE(slot, nullptr) << std::hex << address;
    EXPECT_NE(slot->implementation(), nullptr) << slot->name();
  }
}

// The routines that the image's class tables name at a slot (class table,
// byte offset of the slot, routine): an indirect call through the slot
// reaches no function unless the routine is built at that address. A table
// whose place is not known is 0.
TEST(GameFunctionRegistry, ClassTableSlotsReachBuiltFunctions) {
  struct Entry {
    uint32_t table, slot, routine;
  };
  const Entry entries[] = {
      {0x82003074, 4, 0x8209D568},   // a named resource record's destruction
      {0x82018A9C, 4, 0x82150E00},   // the lobby domain handler: preparation,
      {0x82018A9C, 24, 0x8214ECB8},  // ready test
      {0x82018A9C, 28, 0x8214ED08},  // and the discard of pending values
      {0x82018818, 4, 0x8214B2A8},   // the network objects' domain handler
      {0x82018818, 8, 0x8214B310},
      {0x82018818, 12, 0x8214B390},
      {0x82018818, 16, 0x8214B428},
      {0x82018818, 20, 0x8214B4C0},
      {0x82018818, 32, 0x8214B688},
      {0x82018818, 44, 0x8214C050},
      {0x82018AD4, 0, 0x8214EAC8},   // the lobby manager: deletion, its properties made
      {0x82018AD4, 8, 0x8214FDB0},
      {0x82018A2C, 24, 0x8214EC10},  // the two snapshot option classes' value read
      {0x82018A48, 24, 0x8214EC10},
      {0x8201A320, 0, 0x82175328},   // the time stamp message's deletion
      {0x8201A3D8, 0, 0x82178FA0},   // the property value message: deletion, class id
      {0x8201A3D8, 4, 0x82177D78},
      {0x8201A428, 0, 0x821791E8},   // the property announcement: deletion, class id
      {0x8201A428, 4, 0x82177F88},
      {0, 16, 0x82153A78},           // a peer property's change: the owner's numbers reset
      {0, 0, 0x8239A5FC},            // the texture records' empty routine
  };
  for (const Entry& e : entries) {
    const rex::GuestFunctionSlot* slot = rex::FindGuestSlot(e.routine);
    ASSERT_NE(slot, nullptr) << std::hex << "table 0x" << e.table << " +" << std::dec << e.slot << ": guest 0x"
                             << std::hex << e.routine << " is not declared";
    EXPECT_NE(slot->implementation(), nullptr) << slot->name() << " (table 0x" << std::hex << e.table << ") is not built";
  }
}

TEST(GameFunctionRegistry, FunctionTableHoldsEveryBuiltFunction) {
  auto table = rex::BuildFunctionTable();
  size_t built = 0;
  for (const rex::GuestFunctionSlot* slot : rex::GuestSlots()) {
    if (!slot->guest_address() || !slot->resolved()) continue;
    ++built;
    EXPECT_EQ(rex::LookupFunction(table.data(), slot->guest_address()), slot->resolved()) << slot->name();
  }
  EXPECT_EQ(table.size(), built + 1);  // and the zero pair
}

}  // namespace
