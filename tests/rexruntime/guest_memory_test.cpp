#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rex/memory.h"
#include "rex/ppc_context.h"
#include "support/guest_bench.h"

namespace {

using tb::test::GuestBench;

class GuestMemoryTest : public GuestBench {};

TEST_F(GuestMemoryTest, RoundTripsEveryWidthBigEndian) {
  rex::Store16(base(), 0x82001000, 0x1234);
  rex::Store32(base(), 0x82001004, 0xDEADBEEF);
  rex::Store64(base(), 0x82001008, 0x0102030405060708ull);
  rex::StoreF32(base(), 0x82001010, 1.5f);
  rex::StoreF64(base(), 0x82001018, -2.25);
  EXPECT_EQ(rex::Load16(base(), 0x82001000), 0x1234);
  EXPECT_EQ(rex::Load32(base(), 0x82001004), 0xDEADBEEFu);
  EXPECT_EQ(rex::Load64(base(), 0x82001008), 0x0102030405060708ull);
  EXPECT_EQ(rex::LoadF32(base(), 0x82001010), 1.5f);
  EXPECT_EQ(rex::LoadF64(base(), 0x82001018), -2.25);
  // Bytes lie in guest order: most significant first.
  const uint8_t* raw = base() + 0x82001004;
  EXPECT_EQ(raw[0], 0xDE);
  EXPECT_EQ(raw[3], 0xEF);
  EXPECT_EQ(base()[0x82001010], 0x3F);  // 1.5f = 0x3FC00000
  // Unaligned addresses are legal.
  rex::Store32(base(), 0x82001021, 0xA1B2C3D4);
  EXPECT_EQ(rex::Load32(base(), 0x82001021), 0xA1B2C3D4u);
}

TEST_F(GuestMemoryTest, HighRangeIsShiftedByOnePage) {
  EXPECT_EQ(rex::GuestOffset(0xDFFFFFFC), 0xDFFFFFFCull);
  EXPECT_EQ(rex::GuestOffset(0xE0000000), 0xE0001000ull);
  rex::Store32(base(), 0xE0000000, 0x11223344);
  EXPECT_EQ(base()[0xE0001000ull], 0x11);
  EXPECT_EQ(base()[0xE0000000ull], 0x00);
  // The last word of the space reaches the mapping's tail page.
  rex::Store32(base(), 0xFFFFFFFC, 0x55667788);
  EXPECT_EQ(rex::Load32(base(), 0xFFFFFFFC), 0x55667788u);
  EXPECT_EQ(base()[rex::kGuestMappingSize - rex::kGuestAccessSlack - 1], 0x88);
  // A word that starts in the last bytes stays inside the mapping.
  EXPECT_EQ(rex::Load32(base(), 0xFFFFFFFE), 0x77880000u);
}

TEST_F(GuestMemoryTest, ByteRangesCopyAndFill) {
  const char text[] = "guest";
  rex::WriteBytes(base(), 0x82002000, text, sizeof text);
  char back[sizeof text] = {};
  rex::ReadBytes(base(), 0x82002000, back, sizeof back);
  EXPECT_STREQ(back, "guest");
  rex::FillBytes(base(), 0x82002000, 0xCD, 3);
  EXPECT_EQ(rex::Load32(base(), 0x82002000), 0xCDCDCD73u);  // "s" stays

  // Empty ranges with no host buffer (an empty vector) touch nothing; the
  // sanitizer build catches a null pointer handed on to memcpy.
  std::vector<uint8_t> none;
  rex::WriteBytes(base(), 0x82002000, none.data(), none.size());
  rex::ReadBytes(base(), 0x82002000, none.data(), none.size());
  rex::FillBytes(base(), 0x82002000, 0, 0);
  rex::WriteBytes(nullptr, 0, nullptr, 0);
  EXPECT_EQ(rex::Load32(base(), 0x82002000), 0xCDCDCD73u);
}

TEST_F(GuestMemoryTest, TypedViewsMatchGuestOffsets) {
  struct Record {
    tb::be<float> centre[2];
    tb::be<uint32_t> flags;
    tb::guest_ptr<Record> next;
    uint8_t learning;
  };
  static_assert(offsetof(Record, next) == 12 && offsetof(Record, learning) == 16);
  auto& rec = tb::View<Record>(base(), 0x82003000);
  rec.centre[1] = 0.25f;
  rec.flags = 7u;
  rec.flags |= 0x100u;
  rec.next = 0x82003100u;
  EXPECT_EQ(rex::LoadF32(base(), 0x82003004), 0.25f);
  EXPECT_EQ(rex::Load32(base(), 0x82003008), 0x107u);
  EXPECT_EQ(rex::Load32(base(), 0x8200300C), 0x82003100u);
  EXPECT_EQ(&rec.next.at(base()), &tb::View<Record>(base(), 0x82003100));
}

TEST_F(GuestMemoryTest, BenchWritesTheImageConstants) {
  EXPECT_EQ(tb::ImageFloat(base(), tb::kConstA80), 0.0f);
  EXPECT_EQ(tb::ImageFloat(base(), tb::kConstAD8), 1.0f);
}

TEST(PPCContextTest, RegistersByNumberReachTheirSlots) {
  rex::PPCContext ctx{};
  for (unsigned n = 0; n < 32; ++n) ctx.gpr(n).u64 = 100 + n;
  EXPECT_EQ(ctx.r0.u64, 100u);
  EXPECT_EQ(ctx.r1.u64, 101u);
  EXPECT_EQ(ctx.r2.u64, 102u);
  EXPECT_EQ(ctx.r3.u64, 103u);
  EXPECT_EQ(ctx.r4.u64, 104u);
  EXPECT_EQ(ctx.r31.u64, 131u);
  const auto* raw = reinterpret_cast<const uint8_t*>(&ctx);
  uint64_t at32;
  std::memcpy(&at32, raw + 32, 8);
  EXPECT_EQ(at32, 104u);
  ctx.fpr(31).f64 = 3.0;
  double f31;
  std::memcpy(&f31, raw + 336 + 31 * 8, 8);
  EXPECT_EQ(f31, 3.0);
  ctx.cr(6).eq = 1;
  EXPECT_EQ(raw[316 + 2], 1);
}

// The process's current memory is forgotten when that memory is released,
// and only then; a released memory gives its address space back.
TEST(GuestMemoryLifetime, ReleasingTheCurrentMemoryForgetsIt) {
  rex::GuestMemory current, other;
  ASSERT_TRUE(current.Reserve());
  ASSERT_TRUE(other.Reserve());
  uint8_t* const kept = rex::CurrentGuestBase();
  rex::SetCurrentGuestBase(current.base());
  uint8_t* const gone = other.base();
  unsigned char resident = 0;
  ASSERT_EQ(mincore(gone, 1, &resident), 0);
  other.Release();
  EXPECT_FALSE(other);
  errno = 0;
  EXPECT_EQ(mincore(gone, 1, &resident), -1);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(rex::CurrentGuestBase(), current.base());
  current.Release();
  EXPECT_EQ(rex::CurrentGuestBase(), nullptr);
  rex::SetCurrentGuestBase(kept);
}

#if !defined(__SANITIZE_ADDRESS__)
// Exits 0 when a reservation under an address-space limit with room for the
// process as it is, not for a guest space, is refused and leaves no memory.
[[noreturn]] void reserve_under_a_limit() {
  unsigned long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(3);
  std::fclose(statm);
  const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
  const rlimit limit{room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
  rex::GuestMemory refused;
  const bool reserved = refused.Reserve();
  std::_Exit(!reserved && !refused ? 0 : 1);
}
#endif

// A memory already reserved keeps its mapping and what it holds; one the
// host refuses holds nothing and says so.
TEST(GuestMemoryLifetime, AReservationIsMadeOnceAndARefusedOneLeavesNone) {
  rex::GuestMemory memory;
  ASSERT_TRUE(memory.Reserve());
  uint8_t* const first = memory.base();
  rex::Store32(first, 0x82000000, 0x600DF00D);
  EXPECT_TRUE(memory.Reserve());
  EXPECT_EQ(memory.base(), first);
  EXPECT_EQ(rex::Load32(memory.base(), 0x82000000), 0x600DF00Du);
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's own reservations need the address space a limit takes away";
#else
  EXPECT_EXIT(reserve_under_a_limit(), ::testing::ExitedWithCode(0), "the host refused a reservation");
#endif
}

}  // namespace
