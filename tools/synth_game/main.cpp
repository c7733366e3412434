// Writes the synthetic game into a folder laid out as the launcher's import
// leaves it: default.xex (the image, entry at the title entry) and the game
// data start-up loads. With --package FILE it also packs that folder into the
// console package the launcher imports.
#include <cstdio>
#include <filesystem>
#include <string>

#include "console_package.h"
#include "consolelib/startup.h"
#include "guest_image.h"
#include "launcher_files.h"
#include "port_block_writer.h"
#include "sound_banks.h"
#include "support/in_game_menu_values.h"
#include "support/pause_menu_values.h"
#include "support/stage_drawing.h"
#include "support/synthetic_stage.h"
#include "support/xex_image.h"

namespace {

constexpr const char* kUsage =
    "Usage: tb-synth-game FOLDER [--package FILE]\n"
    "\n"
    "Writes the project's synthetic game, a small game of its own that stands in for the\n"
    "player's copy in the tests and in scripts/run.sh, into FOLDER (made when missing),\n"
    "laid out as the launcher's import leaves the game data.\n"
    "\n"
    "  --package FILE   also pack it into the console package FILE (outside FOLDER),\n"
    "                   which the launcher imports\n"
    "  --help           show this text\n";

// Nothing is written after a usage text. Asked for, it goes to standard
// output with exit code 0; after a command line the tool cannot take, to
// standard error with exit code 2.
int help() {
  std::fputs(kUsage, stdout);
  return 0;
}

// An empty problem, as when no folder was given, prints the usage text alone.
int usage(const std::string& problem = {}) {
  if (!problem.empty()) std::fprintf(stderr, "tb-synth-game: %s\n\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

// Returns 0 on success, 1 when a step fails and 2 for arguments it cannot take. A failed step ends
// the run at once and leaves the files already written in the folder.
int main(int argc, char** argv) {
  std::string folder, package_name;
  bool packed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return help();
    if (arg == "--package") {
      // The argument after the option is taken as the file name whatever it looks like, even with
      // a leading dash. When the option is repeated, the last name counts.
      if (i + 1 == argc || argv[i + 1][0] == '\0') return usage("--package needs a file");
      package_name = argv[++i];
      packed = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage("unknown option " + arg);
    } else if (folder.empty()) {
      folder = arg;
    } else {
      return usage("one folder only: " + arg);
    }
  }
  if (folder.empty()) return usage();
  const std::filesystem::path out = folder;
  // Made absolute, as the folder is below, because lexically_relative gives an empty path when one
  // side is absolute and the other is not.
  const std::filesystem::path package = packed ? std::filesystem::absolute(package_name) : std::filesystem::path();
  // A package inside the folder would be packed into the next one.
  const auto inside = package.lexically_normal().lexically_relative(std::filesystem::absolute(out).lexically_normal());
  // With the folder /a/game, /a/game/x.pkg gives "x.pkg" and is refused, while /a/x.pkg gives
  // "../x.pkg" and passes. An empty result means the two paths have no common root to compare
  // from, and is refused too. The comparison works on the path text, so neither path has to exist
  // yet.
  if (packed && (inside.empty() || *inside.begin() != "..")) {
    std::fprintf(stderr, "the package must lie outside the game data folder\n");
    return 2;
  }
  std::error_code made;
  // The error code is not looked at: a folder that could not be made shows up as a failure of the
  // first writer that puts a file into it.
  std::filesystem::create_directories(out, made);
  tb::synth::GuestImage image;
  if (!image.Open()) {
    std::fprintf(stderr, "no guest memory could be reserved\n");
    return 1;
  }
  tb::synth::WriteStartUpContents(image);
  tb::synth::WriteSystemLinkImage(image);
  // The game pools and the solo stage, in the image's tables and its free data area.
  tb::test::WriteSyntheticGameTables(image.base());
  // The writers given base() store through the bare pointer, so GuestImage neither checks their
  // ranges nor counts them in refused().
  tb::test::WriteSyntheticStage(image.base());
  for (const auto& [at, value] : tb::test::InGameMenuImageFloats()) image.PutF32(at, value);
  tb::test::WriteInGameMenuModel(image.base());
  tb::test::WriteInGameMenuShaderText(image.base());
  tb::test::WriteInGameMenuPageWords(image.base());
  tb::test::WritePauseMenuRows(image.base());
  if (!tb::test::WriteStageDrawing(image.base())) {
    std::fprintf(stderr, "the stage's shaders do not fit their area of the image\n");
    return 1;
  }
  if (!tb::synth::WriteTextBanks(image, out)) {
    std::fprintf(stderr, "cannot write the text banks into %s\n", out.string().c_str());
    return 1;
  }
  if (!tb::synth::WriteFonts(image, out)) {
    std::fprintf(stderr, "cannot write the fonts into %s\n", out.string().c_str());
    return 1;
  }
  if (!tb::synth::WriteSoundBanks(image, out)) {
    std::fprintf(stderr, "cannot write the sound banks into %s\n", out.string().c_str());
    return 1;
  }
  if (!tb::synth::WriteModelFiles(out)) {
    std::fprintf(stderr, "cannot write the model files into %s\n", out.string().c_str());
    return 1;
  }
  // The block writer works on the same image but keeps a refusal count of its own, so both counts
  // are tested below.
  tb::synth::PortBlockWriter block(image);
  tb::synth::WriteFrontEndBlock(block);
  tb::synth::WriteMenuLayout(image, block);
  tb::synth::WriteSystemLinkBlock(block);
  tb::synth::WriteFrontEndImage(image);
  if (!tb::synth::WriteFrontEndPictures(image, block, out)) {
    std::fprintf(stderr, "cannot write the front end's pictures into %s\n", out.string().c_str());
    return 1;
  }
  // Tested before the save, so a block that lost a write is not put on disk.
  if (block.refused() != 0) {
    std::fprintf(stderr, "%d port block writes fell outside the block\n", block.refused());
    return 1;
  }
  // Calls that fill the block belong above this line; a later write would be missing from the
  // saved file.
  if (!tb::synth::SavePortBlock(image, out)) {
    std::fprintf(stderr, "cannot write the port block file into %s\n", out.string().c_str());
    return 1;
  }
  // Has to follow the other image writers: it fails when a shader would cover their contents,
  // which it can notice once those are in place.
  if (!tb::synth::WriteUndrawnFontShaders(image)) return 1;
  // Many image writes above drop their result, so this one test catches them before the image is
  // saved.
  if (image.refused() != 0) {
    std::fprintf(stderr, "%d image writes fell outside the image or over the code\n", image.refused());
    return 1;
  }
  tb::test::XexImageSpec spec;
  spec.entry_point = tb::slots::TitleEntry.guest_address();
  // Bytes() returns a copy, so a change to the image after this line would not reach default.xex.
  spec.image = image.Bytes();
  tb::test::WriteXexImage(out / "default.xex", spec);
  std::error_code ec;
  // The size stands in for a result from the writer: the file must be 0x400 bytes longer than the
  // image, so 0x1000 image bytes need 0x1400. If the file is missing, file_size returns its
  // largest value, which fails the test as well.
  if (std::filesystem::file_size(out / "default.xex", ec) != 0x400 + spec.image.size()) {
    std::fprintf(stderr, "cannot write %s\n", (out / "default.xex").string().c_str());
    return 1;
  }
  if (!tb::synth::WriteLauncherFiles(out)) {
    std::fprintf(stderr, "cannot write the launcher's files into %s\n", out.string().c_str());
    return 1;
  }
  // Packing comes last because it takes the folder as it stands, launcher files included. The
  // title id comes from the spec default.xex was written with, so the two agree.
  if (packed) {
    std::string error;
    if (!tb::synth::WriteConsolePackage(out, package, {spec.title_id}, error)) {
      std::fprintf(stderr, "the package was not written: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
