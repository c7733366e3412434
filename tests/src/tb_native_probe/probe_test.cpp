#include <gtest/gtest.h>

#include <thread>

#include "console_d3d/console_d3d.h"
#include "support/guest_bench.h"
#include "tb_native_probe/probe.h"
#include "tb_native_probe/probe_logs.h"
#include "tb_native_probe/guest_readers.h"
#include "support/scratch_folder.h"
#include <fstream>
#include <sstream>

namespace {

namespace p = tb::probe;

class ProbeTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    p::ResetProbeLogs();
    p::SetProgramFolder(folder_.path());
    Switch(0);
    p::TakeFrameCounts();
  }
  void TearDown() override {
    Switch(0);
    p::TakeFrameCounts();
    p::ResetProbeLogs();
    p::SetProgramFolder({});
    GuestBench::TearDown();
  }
  // The setting as given, taken over at the next swap.
  void Switch(uint8_t on) {
    p::SettingValue() = on;
    p::SwapHook();
  }
  std::string Read(const char* name) {
    std::ifstream in(p::ProbeFolder() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  tb::test::ScratchFolder folder_;
  void Hook(size_t index, std::initializer_list<uint32_t> regs) {
    rex::PPCContext c{};
    unsigned r = 3;
    for (uint32_t v : regs) c.gpr(r++).u64 = v;
    p::Hook(index, c);
  }
};

TEST_F(ProbeTest, OffCountsNothing) {
  for (int i = 0; i < 5; ++i) {
    Hook(p::kDrawIndexedVertices, {0, 4, 0, 0, 300});
    Hook(p::kSetTexture, {});
  }
  const auto counts = p::TakeFrameCounts();
  EXPECT_EQ(counts.calls[p::kDrawIndexedVertices], 0u);
  EXPECT_EQ(counts.statistics.draws, 0u);
}

TEST_F(ProbeTest, IndexedDrawAddsItsStatisticsAndOddTypesGoToBucketZero) {
  Switch(1);
  p::TakeFrameCounts();
  Hook(p::kDrawIndexedVertices, {0, 4, 0, 0, 300});
  auto s = p::TakeFrameCounts();
  EXPECT_EQ(s.calls[p::kDrawIndexedVertices], 1u);
  EXPECT_EQ(s.statistics.draws, 1u);
  EXPECT_EQ(s.statistics.draws_indexed, 1u);
  EXPECT_EQ(s.statistics.indices, 300u);
  EXPECT_EQ(s.statistics.vertices, 0u);
  EXPECT_EQ(s.statistics.buckets[4], 1u);
  for (uint32_t type : {8u, 13u, 0u}) Hook(p::kDrawVertices, {0, type, 0, 12});
  Hook(p::kBeginVertices, {0, 7, 9});
  s = p::TakeFrameCounts();
  EXPECT_EQ(s.statistics.buckets[0], 3u);
  EXPECT_EQ(s.statistics.buckets[7], 1u);
  EXPECT_EQ(s.statistics.vertices, 3u * 12 + 9);
  EXPECT_EQ(s.statistics.draws, 4u);
}

TEST_F(ProbeTest, RenderTargetIndexFourIsDepth) {
  Switch(1);
  Hook(p::kSetRenderTarget, {0, 4});
  Hook(p::kSetRenderTarget, {0, 3});
  Hook(p::kSetDepthStencilSurface, {});
  Hook(p::kBeginTiling, {0, 0, 6});
  const auto s = p::TakeFrameCounts().statistics;
  EXPECT_EQ(s.rt_sets, 1u);
  EXPECT_EQ(s.ds_sets, 2u);
  EXPECT_EQ(s.tiles, 6u);
}

TEST_F(ProbeTest, TwoThreadsBothCount) {
  Switch(1);
  p::TakeFrameCounts();
  auto run = [this] {
    for (int i = 0; i < 10000; ++i) Hook(p::kSetTexture, {});
  };
  std::thread a(run), b(run);
  a.join();
  b.join();
  EXPECT_EQ(p::TakeFrameCounts().calls[p::kSetTexture], 20000u);
}

TEST_F(ProbeTest, NothingCountsBeforeTheFirstSwapAndTheFirstFrameEndOpensTheFiles) {
  p::SettingValue() = 1;
  Hook(p::kCreatePixelShader, {});
  EXPECT_TRUE(p::ProbeFolder().empty());
  EXPECT_TRUE(p::SwapHook());
  EXPECT_EQ(p::ProbeFolder().parent_path(), folder_.path() / "logs");
  EXPECT_EQ(p::ProbeFolder().filename().string().rfind("native_probe_", 0), 0u);
  p::SwapHook();  // flushes nothing yet: read after closing
  const auto dir = p::ProbeFolder();
  p::ResetProbeLogs();
  std::ifstream counts(dir / "counts.csv");
  std::stringstream text;
  text << counts.rdbuf();
  EXPECT_EQ(text.str(), "frame,name,count\n0,D3DDevice_Swap,1\n1,D3DDevice_Swap,1\n");
  std::ifstream frames(dir / "frames.csv");
  std::string header, row;
  std::getline(frames, header);
  std::getline(frames, row);
  EXPECT_EQ(header.substr(0, 9), "frame,ms,");
  EXPECT_EQ(row.substr(0, 2), "0,");
  EXPECT_EQ(row.substr(row.find(',', 2)), ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "shaders"));
  // Off: the swap writes nothing and counts nothing.
  p::SettingValue() = 0;
  EXPECT_FALSE(p::SwapHook());
  EXPECT_EQ(p::TakeFrameCounts().calls[p::kSwap], 0u);
}

TEST_F(ProbeTest, FramesZeroAndThreeHundredSample) {
  EXPECT_TRUE(p::SampleFrame());
  p::SettingValue() = 1;
  for (int frame = 0; frame < 301; ++frame) {
    p::SwapHook();
    if (frame == 0 || frame == 298) {
      EXPECT_FALSE(p::SampleFrame()) << frame;
    }
    if (frame == 299) {
      EXPECT_TRUE(p::SampleFrame());
    }
  }
  EXPECT_EQ(p::ProbeFrame(), 301u);
  EXPECT_FALSE(p::SampleFrame());
}

TEST_F(ProbeTest, FolderNamesTakeASuffixAndFieldsAreQuoted) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 19;
  t.tm_hour = 21;
  t.tm_min = 5;
  t.tm_sec = 9;
  const auto logs = folder_.path() / "logs";
  const auto first = p::NewProbeFolder(logs, t);
  EXPECT_EQ(first.filename(), "native_probe_20261219_210509");
  std::filesystem::create_directories(first);
  EXPECT_EQ(p::NewProbeFolder(logs, t).filename(), "native_probe_20261219_210509_2");
  EXPECT_EQ(p::CsvField("plain"), "plain");
  EXPECT_EQ(p::CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(p::CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(p::CsvField("two\nlines"), "\"two\nlines\"");
}

TEST_F(ProbeTest, OnlyOneYesAndTrueTurnItOn) {
  uint8_t v = 7;
  for (const char* on : {"1", "yes", "true"}) {
    EXPECT_TRUE(p::ParseProbeText(on, v));
    EXPECT_EQ(v, 1) << on;
  }
  for (const char* off : {"TRUE", "on", "yes ", "", "0", "false"}) {
    EXPECT_TRUE(p::ParseProbeText(off, v));
    EXPECT_EQ(v, 0) << off;
  }
}

TEST_F(ProbeTest, HooksStandBeforeTheDeclaredFunctionsAndUnknownNamesNeverCount) {
  EXPECT_GT(p::InstallProbeHooks(), 0u);
  EXPECT_EQ(p::InstallProbeHooks(), p::InstallProbeHooks());  // once only
  EXPECT_EQ(p::EntryAddress(p::kDrawIndexedVertices), tb::slots::D3DDevice_DrawIndexedVertices.guest_address());
  EXPECT_EQ(p::EntryAddress(p::kD3dEntryCount), 0u);
  Switch(1);
  p::TakeFrameCounts();
  // Device 0: the stand-in ignores the call, the hook has counted it.
  Call(tb::slots::D3DDevice_DrawIndexedVertices, {0, 4, 0, 0, 30});
  const auto s = p::TakeFrameCounts();
  EXPECT_EQ(s.calls[p::kDrawIndexedVertices], 1u);
  EXPECT_EQ(s.statistics.indices, 30u);
}

TEST_F(ProbeTest, GuestReadersStayInsideTheirWindow) {
  uint8_t* b = base();
  WriteU32(0x40001000, 0x11223344);
  EXPECT_EQ(p::ReadGuestWord(b, 0x40001000), 0x11223344u);
  EXPECT_EQ(p::ReadGuestWord(b, 0), 0u);
  // From 0xE0000000 the mapping lies one page further, as guest memory has it.
  WriteU32(0xE0000010, 0xCAFEF00D);
  EXPECT_EQ(p::ReadGuestWord(b, 0xE0000010), 0xCAFEF00Du);
  EXPECT_EQ(b[0xE0000010ull + 4096], 0xCA);
  uint8_t buffer[8];
  EXPECT_FALSE(p::ReadGuestBytes(b, buffer, 0xDFFFFFFC, 8));  // crosses into the high window
  EXPECT_TRUE(p::ReadGuestBytes(b, buffer, 0xDFFFFFF8, 8));
  EXPECT_FALSE(p::ReadGuestBytes(b, buffer, 0xFFFFFFFC, 8));  // past the space
  EXPECT_FALSE(p::ReadGuestBytes(nullptr, buffer, 0x40001000, 4));
  WriteString(0x40002000, std::string(80, 'a'));
  EXPECT_EQ(p::ReadGuestCString(b, 0x40002000).size(), 64u);
  b[0xFFFFFFFEull + 4096] = 'x';
  b[0xFFFFFFFFull + 4096] = 'y';
  b[0x100000000ull + 4096] = 'z';  // past the space: never read
  EXPECT_EQ(p::ReadGuestCString(b, 0xFFFFFFFE), "xy");
}

TEST_F(ProbeTest, ControlFlowCountEndsAtTheFirstExecSlot) {
  // One pair: an exec-end of 2 instructions at slot 1, then the program.
  WriteU32(0x40003000, 1 | (2u << 12));
  WriteU32(0x40003004, 2u << 12);
  WriteU32(0x40003008, 0);
  EXPECT_EQ(p::CfMicrocodeDwords(base(), 0x40003000), 9u);
  // Without an ending exec there is no program.
  WriteU32(0x40003004, 1u << 12);
  EXPECT_EQ(p::CfMicrocodeDwords(base(), 0x40003000), 0u);
  EXPECT_EQ(p::CfMicrocodeDwords(base(), 0), 0u);
}

}  // namespace
