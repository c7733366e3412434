// Writes the synthetic game into a folder laid out as the launcher's import
// leaves it: default.xex (the image, entry at the title entry) and the game
// data start-up loads.
#include <cstdio>
#include <filesystem>

#include "consolelib/startup.h"
#include "guest_image.h"
#include "support/xex_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <game data folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  tb::synth::GuestImage image;
  if (!image.Open()) {
    std::fprintf(stderr, "no guest memory could be reserved\n");
    return 1;
  }
  tb::synth::WriteStartUpContents(image);
  if (!tb::synth::WriteTextBanks(image, out)) {
    std::fprintf(stderr, "cannot write the text banks into %s\n", out.string().c_str());
    return 1;
  }
  if (!tb::synth::WriteFonts(image, out)) {
    std::fprintf(stderr, "cannot write the fonts into %s\n", out.string().c_str());
    return 1;
  }
  if (image.refused() != 0) {
    std::fprintf(stderr, "%d image writes fell outside the image or over the code\n", image.refused());
    return 1;
  }
  tb::test::XexImageSpec spec;
  spec.entry_point = tb::slots::TitleEntry.guest_address();
  spec.image = image.Bytes();
  tb::test::WriteXexImage(out / "default.xex", spec);
  std::error_code ec;
  if (std::filesystem::file_size(out / "default.xex", ec) != 0x400 + spec.image.size()) {
    std::fprintf(stderr, "cannot write %s\n", (out / "default.xex").string().c_str());
    return 1;
  }
  return 0;
}
