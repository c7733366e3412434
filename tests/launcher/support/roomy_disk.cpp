/*
 * Sets the free-space override before the first test through a global GoogleTest environment,
 * registered during static initialisation.
 */
#include "launcher/support/roomy_disk.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace tb::launcher::test {

void UseRoomyDisk() { platform::SetFreeBytesOverride(kRoomyDiskBytes); }

namespace {

class RoomyDisk : public testing::Environment {
 public:
  void SetUp() override { UseRoomyDisk(); }
};

// GoogleTest owns the registered environment and deletes it.
[[maybe_unused]] testing::Environment* const g_roomy = testing::AddGlobalTestEnvironment(new RoomyDisk);

}  // namespace
}  // namespace tb::launcher::test
