#include "tb_native_gpu/core/game_words.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace tb::native;

TEST(GameWordsTest, ReadsBigEndianAndZeroWithoutMemoryOrAddress) {
  // The byte after the word is not zero, so a read past it shows.
  std::array<uint8_t, 9> memory = {0xAA, 0xBB, 0xCC, 0xDD, 0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(ReadGameWord(memory.data(), 4), 0x12345678u);
  EXPECT_EQ(ReadGameWord(memory.data(), 0), 0u);  // a word not handed in
  EXPECT_EQ(ReadGameWord(nullptr, 4), 0u);
}

}  // namespace
