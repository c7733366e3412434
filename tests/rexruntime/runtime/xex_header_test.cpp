#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/xex.h"

namespace {

constexpr uint32_t kFormatAt = 40;        // right after a table of two entries
constexpr uint32_t kSecuritySize = 0x114;  // up to and with the load-address word
constexpr uint32_t kExecSize = 24;
constexpr uint32_t kFileSize = kFormatAt + 8 + kSecuritySize + kExecSize;  // 0x15C

// A header by hand: the entry table (file format info, execution info), the
// file format info, then the security and execution infos in the order asked,
// the last of them ending where the file ends. The image is empty, at the end.
struct HandHeader {
  std::vector<uint8_t> f = std::vector<uint8_t>(kFileSize, 0);
  uint32_t security_at;
  uint32_t exec_at;

  explicit HandHeader(bool exec_last)
      : security_at(exec_last ? kFormatAt + 8 : kFileSize - kSecuritySize),
        exec_at(exec_last ? kFileSize - kExecSize : kFormatAt + 8) {
    f[0] = 'X'; f[1] = 'E'; f[2] = 'X'; f[3] = '2';
    put32(8, kFileSize);
    put32(16, security_at);
    put32(20, 2);
    put32(24, 0x000003FF); put32(28, kFormatAt);
    put32(32, 0x00040006); put32(36, exec_at);
    put32(kFormatAt, 8);
    put32(security_at + 4, 0x2000);
    put32(security_at + 0x110, 0x82000000);
    put32(exec_at + 12, 0x54425138);
  }
  void put32(size_t at, uint32_t v) {
    f[at] = uint8_t(v >> 24); f[at + 1] = uint8_t(v >> 16); f[at + 2] = uint8_t(v >> 8); f[at + 3] = uint8_t(v);
  }
  void put16(size_t at, uint16_t v) { f[at] = uint8_t(v >> 8); f[at + 1] = uint8_t(v); }
};

TEST(XexHeaderTest, ReadsEachFieldWhereTheFileKeepsIt) {
  HandHeader h(true);
  h.put16(kFormatAt + 4, 0x8001);  // both bytes of each half-word count
  h.put16(kFormatAt + 6, 0x0102);
  const rex::XexParseResult r = rex::ParseXexHeader(h.f);
  ASSERT_TRUE(r.info) << r.error;
  EXPECT_EQ(r.info->encryption, 0x8001);
  EXPECT_EQ(r.info->compression, 0x0102);
  EXPECT_EQ(r.info->data_offset, 0x15Cu);
  EXPECT_EQ(r.info->image_size, 0x2000u);
  EXPECT_EQ(r.info->load_address, 0x82000000u);
  EXPECT_EQ(r.info->title_id, 0x54425138u);
}

// An info block may end exactly at the file's end; one byte further it is
// refused, and the refusal says which block.
TEST(XexHeaderTest, AnInfoBlockMustEndWithinTheFile) {
  struct Case {
    bool exec_last;
    uint32_t shift;
    const char* error;
  } cases[] = {
      {true, 0, ""},
      {true, 1, "the execution info lies outside the file"},
      {false, 0, ""},
      {false, 1, "the security info lies outside the file"},
  };
  for (const Case& c : cases) {
    HandHeader h(c.exec_last);
    if (c.exec_last) {
      h.put32(36, h.exec_at + c.shift);
    } else {
      h.put32(16, h.security_at + c.shift);
    }
    const rex::XexParseResult r = rex::ParseXexHeader(h.f);
    const char* what = c.exec_last ? "execution info last" : "security info last";
    EXPECT_EQ(r.error, c.error) << what << ", shift " << c.shift;
    ASSERT_EQ(r.info.has_value(), c.shift == 0) << what << ", shift " << c.shift;
    if (r.info) {
      EXPECT_EQ(r.info->title_id, 0x54425138u) << what;
      EXPECT_EQ(r.info->load_address, 0x82000000u) << what;
    }
  }
}

// The image data may start right after the fixed 24-byte header and as late
// as the file's end (an empty image); the loader checks the image's length.
TEST(XexHeaderTest, TheImageDataStartsBetweenTheFixedHeaderAndTheFileEnd) {
  struct Case {
    uint32_t data_offset;
    const char* error;
  } cases[] = {
      {24, ""},
      {23, "the image data offset 0x17 lies outside the file"},
      {0x15C, ""},
      {0x15D, "the image data offset 0x15d lies outside the file"},
  };
  for (const Case& c : cases) {
    HandHeader h(true);
    h.put32(8, c.data_offset);
    const rex::XexParseResult r = rex::ParseXexHeader(h.f);
    EXPECT_EQ(r.error, c.error) << c.data_offset;
    ASSERT_EQ(r.info.has_value(), *c.error == '\0') << c.data_offset;
    if (r.info) {
      EXPECT_EQ(r.info->data_offset, c.data_offset);
    }
  }
}

}  // namespace
