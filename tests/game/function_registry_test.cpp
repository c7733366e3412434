// Every guest function of the game is declared once: one name per guest
// address and one address per name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "debug_menu/debug_menu.h"
#include "net_core/net_core.h"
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
