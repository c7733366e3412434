/*
 * Breaks package files in one place at a time and expects the load to report the right error bits
 * and to hand back everything it took. The parameterised test builds a whole package, lets the
 * case alter the spec, the bytes or the bench, then loads it through RegistryLookupByName.
 * Afterwards it looks at the open files, live blocks, bad frees and loads in progress, and at a
 * pattern in low guest memory. Further tests call the header check by itself and cover failures
 * while opening and closing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "consolelib/file_io.h"
#include "core_resources/core_resources.h"
#include "game_resource_startup/resource_startup.h"
#include "game/core_resources/package_bench.h"
#include "support/block_encoder.h"

namespace {

using namespace tb::test;
using rex::PPCContext;

constexpr uint32_t kHandleWord = 0x30E00000;
constexpr uint32_t kOutWord = 0x30E00010;

// The package returned here is whole and loads; the cases do the breaking. With compress_regions
// the extra trailer bytes make the table region large enough to be worth packing.
PackageSpec broken_base(PackageSpec spec, bool compress_regions) {
  std::vector<uint8_t> entries(64, 0);
  std::memcpy(entries.data(), "tex", 4);
  std::memcpy(entries.data() + 32, "tex", 4);
  spec.sections = {
      {PackageBench::kDefaultName, 4, entries, false, 0},
      {"aux", 4, TextLikeData(6000, 31), true, 0},
  };
  // A symbol is an id, a section counted from 1, an offset and a size. The first two split the 64
  // bytes of section 1 into entries of 32, and the third covers all 6000 bytes of section 2.
  spec.symbols = {{1, 1, 0, 32}, {2, 1, 32, 32}, {3, 2, 0, 6000}};
  // A swap names a symbol, a repeat count, a field width, a stride and the offsets to start from.
  // The last one covers three words at 16, 20 and 24 of symbol 2.
  spec.swaps[0] = {{2, 1, 4, 0, {8}}, {2, 1, 2, 0, {12}}, {2, 3, 4, 4, {16}}};
  spec.fixups[0] = {{1, 3, {8}}};
  spec.p_bytes = {9, 9};
  spec.compress_regions = compress_regions;
  if (compress_regions) spec.q_bytes = TextLikeData(3000, 32);
  return spec;
}

struct FailureCase {
  const char* what;
  bool compress_regions;
  // Changes the file (and the bench) before the load.
  std::function<void(std::vector<uint8_t>&, const PackageLayout&, PackageBench&)> breakage;
  // Compared as a whole value, not as a mask: an extra bit fails the case. The unregistered
  // allocator therefore lists both bits it raises.
  uint32_t errors;
  bool console_order = true;
  // Changes the package before it is built.
  std::function<void(PackageSpec&)> respec = [](PackageSpec&) {};
};

// GoogleTest finds this function by its name and arguments and prints the case's text instead of
// the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

// Writes in the console's order, so it suits cases that leave console_order true. Those that alter
// a header word also call ResealHeader: without a matching checksum the load would end with
// kErrBadHeader before reaching the test the case is about.
void word(std::vector<uint8_t>& b, size_t at, uint32_t v) { PutPackageWord(b, at, v, true); }
// For packages built with console_order false. Offset 29 with a 4-byte field ends at 33, one past
// the 32 bytes of the symbol.
void other_order_word(std::vector<uint8_t>& b, size_t at, uint32_t v) { PutPackageWord(b, at, v, false); }
void no_change(std::vector<uint8_t>&, const PackageLayout&, PackageBench&) {}

// The memory at guest 0 holds a pattern, so that a failed load that goes on
// with a block or a handle of 0 shows.
constexpr uint32_t kLowMemory = 0x10000;
void FillLowMemory(uint8_t* base) { rex::FillBytes(base, 0, 0xA5, kLowMemory); }
uint32_t LowWordsChanged(const uint8_t* base) {
  uint32_t changed = 0;
  // The comparison adds 1 for each 4-byte word that no longer holds the pattern.
  for (uint32_t at = 0; at < kLowMemory; at += 4) changed += rex::Load32(base, at) != 0xA5A5A5A5u;
  return changed;
}

// After the last block of a packed item's stream: a block header cut short,
// or a further block when the item's room is already full.
const std::vector<uint8_t> kCutHeader = {0, 0, 0, 0, 0};
std::vector<uint8_t> further_block() {
  std::vector<uint8_t> block;
  AppendStoredBlock(block, std::vector<uint8_t>(16, 0x5A));
  return block;
}

// Offsets follow the file's records. A symbol record takes 14 bytes, with its size at 8 and its
// section number at 12, so symbols + 28 is the third one. Raising the second symbol's size to 33
// makes it end at 32 + 33 = 65 in a section of 64. A section record takes 33 bytes, with the
// packed size at 29. The allocation limits follow the order of requests: the first is the package
// handle, the second the region block, the fourth or fifth a section block.
const FailureCase kCases[] = {
    {"magic of neither form", false, [](auto& b, auto&, auto&) { b[0] ^= 1; }, tb::kErrBadHeader},
    {"signature", false, [](auto& b, auto&, auto&) { b[6] ^= 1, ResealHeader(b); }, tb::kErrBadHeader},
    {"checksum", false, [](auto& b, auto&, auto&) { b[25] ^= 1; }, tb::kErrBadHeader},
    {"header larger than the first read", false,
     [](auto& b, auto&, auto&) { word(b, 20, 4000), ResealHeader(b); }, tb::kErrRegions},
    {"header smaller than a header", false,
     [](auto& b, auto&, auto&) { word(b, 20, 100), ResealHeader(b); }, tb::kErrRegions},
    {"region block not given", false, [](auto&, auto&, auto& bench) { bench.FailAllocationsFrom(2); },
     tb::kErrRegions},
    {"section block not given", false, [](auto&, auto&, auto& bench) { bench.FailAllocationsFrom(4); },
     tb::kErrSectionBlock},
    {"section block not given, for a section read on its own", false,
     [](auto&, auto&, auto& bench) { bench.FailAllocationsFrom(5); }, tb::kErrSectionBlock, true,
     [](PackageSpec& s) { s.sections[1].data = RandomData(20000, 34); }},
    {"file ends inside region 0", false,
     [](auto& b, auto& l, auto&) { b.resize(l.region0 + 40); }, tb::kErrRegionRead},
    {"file ends inside a section", false,
     [](auto& b, auto& l, auto&) { b.resize(l.sections[1] + 40); }, tb::kErrSectionRead},
    {"packed region that does not expand", true,
     [](auto& b, auto& l, auto&) { b[l.region0 + 8 + 256 + 8] ^= 0x55; }, tb::kErrRegionExpand},
    {"packed section that does not expand", false,
     [](auto& b, auto& l, auto&) { b[l.sections[1] + 8 + 256 + 8] ^= 0x55; }, tb::kErrSectionExpand},
    {"symbol count past the table region", false,
     [](auto& b, auto&, auto&) { word(b, 32, 100000), ResealHeader(b); }, tb::kErrRegions},
    {"section count past the table region", false,
     [](auto& b, auto&, auto&) { b[73] = 200, ResealHeader(b); }, tb::kErrRegions},
    {"trailer outside the table region", false,
     [](auto& b, auto&, auto&) { word(b, 76, 0x7FFFFFF0), ResealHeader(b); }, tb::kErrRegions},
    {"entry list past the table region", false,
     [](auto& b, auto&, auto&) { word(b, 28, 0x40000000), ResealHeader(b); }, tb::kErrRegions},
    {"swap descriptors taking more offsets than there are", false,
     [](auto& b, auto&, auto&) { word(b, 40, 2), ResealHeader(b); }, tb::kErrRegions},
    {"fixup counts past the fixup region", false,
     [](auto& b, auto&, auto&) { word(b, 64, 5000), ResealHeader(b); }, tb::kErrRegions},
    {"symbol in section 0", false,
     [](auto& b, auto& l, auto&) { b[l.region0 + l.symbols + 12] = 0; }, tb::kErrRegions},
    {"symbol in a section past the last", false,
     [](auto& b, auto& l, auto&) { b[l.region0 + l.symbols + 12] = 3; }, tb::kErrRegions},
    // Empty, so no section's end refuses them: the section number must.
    {"empty symbol in section 0", false,
     [](auto& b, auto& l, auto&) { b[l.region0 + l.symbols + 28 + 12] = 0, word(b, l.region0 + l.symbols + 28 + 8, 0); },
     tb::kErrRegions},
    {"empty symbol in a section past the last", false,
     [](auto& b, auto& l, auto&) { b[l.region0 + l.symbols + 28 + 12] = 3, word(b, l.region0 + l.symbols + 28 + 8, 0); },
     tb::kErrRegions},
    {"symbol past its section's end", false,
     [](auto& b, auto& l, auto&) { word(b, l.region0 + l.symbols + 14 + 8, 33); }, tb::kErrRegions},
    {"pointer fixup naming no symbol", false,
     [](auto& b, auto& l, auto&) { word(b, l.region1 + 3 * 20 + 3 * 4, 9); }, tb::kErrRegions},
    {"swap descriptor naming symbol 0", false,
     [](auto& b, auto& l, auto&) { word(b, l.region1, 0); }, tb::kErrRegions},
    {"section packed larger than its data", false,
     [](auto& b, auto& l, auto&) { word(b, l.region0 + 33 + 29, 7000); }, tb::kErrRegions},
    {"allocator name outside the string area", false,
     [](auto& b, auto& l, auto&) { word(b, l.region0 + 0, 0x10000000); }, tb::kErrRegions},
    {"allocator that is not registered", false,
     [](auto& b, auto& l, auto&) { b[l.region0 + l.strings] = 'X'; },
     tb::kErrNoAllocator | tb::kErrSectionBlock},
    // Swap descriptors of a package in the other order (descriptors at the
    // fixup region's start, 20 bytes each, their offsets after the three):
    // the symbol is 32 bytes long.
    {"swap field past its symbol's end", false,
     [](auto& b, auto& l, auto&) { other_order_word(b, l.region1 + 3 * 20, 29); }, tb::kErrRegions, false},
    {"swap repeats past its symbol's end", false,
     [](auto& b, auto& l, auto&) { other_order_word(b, l.region1 + 2 * 20 + 8, 0x40000000); }, tb::kErrRegions,
     false},
    {"swap stride past its symbol's end", false,
     [](auto& b, auto& l, auto&) { other_order_word(b, l.region1 + 2 * 20 + 16, 0xFFFFFFF0); }, tb::kErrRegions,
     false},
    {"packed section going on after its last block", false, no_change, tb::kErrSectionExpand, true,
     [](PackageSpec& s) { s.sections[1].stored_tail = kCutHeader; }},
    {"packed section with a block past its room", false, no_change, tb::kErrSectionExpand, true,
     [](PackageSpec& s) { s.sections[1].stored_tail = further_block(); }},
    {"packed region going on after its last block", true, no_change, tb::kErrRegionExpand, true,
     [](PackageSpec& s) { s.region0_tail = further_block(); }},
};

class PackageFailureTest : public PackageBench, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PackageFailureTest, FailsWithItsBitAndHandsEverythingBack) {
  const FailureCase& c = GetParam();
  PackageSpec spec = broken_base(Spec(), c.compress_regions);
  spec.console_order = c.console_order;
  // Runs before the build, so sizes and checksum are made to match the altered spec. The breakage
  // below works on finished bytes, where nothing is adjusted unless the case does it.
  c.respec(spec);
  auto built = BuildPackage(spec);
  c.breakage(built.bytes, built.layout, *this);
  uint32_t name = GuestString(WriteFile("broken.bin", built.bytes));
  // The double really closes the file, since OpenHandleCount is compared below, and answers 0 for
  // success. Its first argument is the address of the word that holds the file handle, not the
  // handle.
  auto& close = Double(tb::slots::IoCloseCallback, [](PPCContext& ctx, uint8_t* b) {
    tb::fileio::CloseHandle(rex::Load32(b, ctx.r3.u32));
    ctx.r3.u64 = 0;
  });
  // A block not given is no place to read into, and no allocator is no
  // record to call through.
  FillLowMemory(base());
  auto r = Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048});
  ASSERT_FALSE(r.stopped) << c.what;
  EXPECT_EQ(r.u32(), c.errors) << c.what;
  EXPECT_EQ(LowWordsChanged(base()), 0u) << c.what << ": words written near guest 0";
  // With no close the file would stay open; a second one would act on a handle already given up.
  EXPECT_EQ(close.count(), 1u) << c.what << ": the file is closed once";
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u) << c.what;
  EXPECT_EQ(LiveBlocks(), 0u) << c.what;
  EXPECT_EQ(BadFrees(), 0u) << c.what;
  // The lookup counts a load as begun, so a failure has to count it out again, or the system would
  // go on believing a load is running.
  EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Broken, PackageFailureTest, ::testing::ValuesIn(kCases));

// The header check answers which test failed first: 1 the magic, 2 the
// signature, 3 the linked package's signature, 4 the checksum.
class PackageHeaderTest : public PackageBench {};

TEST_F(PackageHeaderTest, EachCheckAnswersItsOwnCode) {
  constexpr uint32_t kHandle = 0x30E01000, kLinked = 0x30E01100, kHeader = 0x30E02000, kLinkedHeader = 0x30E03000;
  const std::vector<uint8_t> good = BuildPackage(broken_base(Spec(), false)).bytes;
  // Lays down a fresh header and resets both handle fields, so that the calls do not depend on
  // each other.
  auto verify = [&](const std::vector<uint8_t>& b, uint32_t linked) {
    rex::WriteBytes(base(), kHeader, b.data(), tb::kPackageHeaderSize);
    tb::View<tb::PackageHandle>(base(), kHandle).header = kHeader;
    tb::View<tb::PackageHandle>(base(), kHandle).linked = linked;
    return Call(tb::slots::VerifyPackageHeader, {kHandle}).u32();
  };
  EXPECT_EQ(verify(good, 0), 0u);
  auto magic = good;
  // The checksum is left as it was, and the answer is still 1: the magic is tested before it.
  magic[0] ^= 1;
  EXPECT_EQ(verify(magic, 0), 1u);
  auto signature = good;
  signature[6] ^= 1;
  // Resealing leaves the signature as the one thing wrong.
  ResealHeader(signature);
  EXPECT_EQ(verify(signature, 0), 2u);
  tb::View<tb::PackageHandle>(base(), kLinked).header = kLinkedHeader;
  // The linked header holds the signature at 20 to 32, while a package's own lies at 4 to 16. Both
  // ranges are 13 bytes, so the last byte is at 32 in one and at 16 in the other.
  rex::WriteBytes(base(), kLinkedHeader + 20, good.data() + 4, 13);
  EXPECT_EQ(verify(good, kLinked), 0u);
  WriteU8(kLinkedHeader + 32, good[16] ^ 1);  // its last byte
  EXPECT_EQ(verify(good, kLinked), 3u);
  auto checksum = good;
  checksum[25] ^= 1;
  EXPECT_EQ(verify(checksum, 0), 4u);
}

class PackageOpenCloseTest : public PackageBench {};

TEST_F(PackageOpenCloseTest, MissingFileReportsOpenAndIsNotClosed) {
  auto& close = Double(tb::slots::IoCloseCallback);
  auto r = Call(tb::slots::RegistryLookupByName, {GuestString("game:\\none.bin"), 0, kHandleWord, kOutWord, 2048});
  EXPECT_EQ(r.u32(), tb::kErrOpen);
  // Nothing was opened, so there is nothing to close; the handle's block must still go back.
  EXPECT_EQ(close.count(), 0u);
  EXPECT_EQ(LiveBlocks(), 0u);
  EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 0u);
}

TEST_F(PackageOpenCloseTest, NoHandleReportsTwoAndCountsTheLoadFinished) {
  // Even the first request, the one for the package handle, is refused.
  FailAllocationsFrom(1);
  FillLowMemory(base());
  // No such file is written either, yet the answer is kErrNoHandle and not kErrOpen: the handle is
  // requested before the file is opened.
  auto r = Call(tb::slots::RegistryLookupByName, {GuestString("game:\\x.bin"), 0, kHandleWord, kOutWord, 2048});
  EXPECT_EQ(r.u32(), tb::kErrNoHandle);
  EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 0u);
  EXPECT_EQ(LowWordsChanged(base()), 0u) << "a handle at guest 0 was filled in";
}

TEST_F(PackageOpenCloseTest, FailedCloseAfterALoadHandsEverythingBack) {
  auto built = BuildPackage(broken_base(Spec(), false));
  uint32_t name = GuestString(WriteFile("ok.bin", built.bytes));
  auto& close = Double(tb::slots::IoCloseCallback, [](PPCContext& ctx, uint8_t* b) {
    tb::fileio::CloseHandle(rex::Load32(b, ctx.r3.u32));
    // Nonzero reports a failed close, although the file really is closed. A package that was read
    // completely is then given up as well, and the caller gets the error.
    ctx.r3.u64 = 1;
  });
  auto r = Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048});
  EXPECT_EQ(r.u32(), tb::kErrClose);
  EXPECT_EQ(close.count(), 1u);
  EXPECT_EQ(LiveBlocks(), 0u);
  EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 0u);
}

TEST_F(PackageOpenCloseTest, ShortLastReadOfACompleteFileIsNormal) {
  // Files are not padded to the read size: the last read comes back short.
  auto built = BuildPackage(broken_base(Spec(), false));
  // If the size were a multiple of 2048, the last read would be full and the test would prove
  // nothing.
  ASSERT_NE(built.bytes.size() % 2048, 0u);
  uint32_t name = GuestString(WriteFile("ok.bin", built.bytes));
  ASSERT_EQ(Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048}).u32(), 0u);
  Call(tb::slots::ReleasePackage, {ReadU32(kOutWord)});
  EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
