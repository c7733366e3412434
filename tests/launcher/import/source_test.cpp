/*
 * Tests how the launcher tells a usable game source from everything else: one package file, a
 * folder to scan, or whatever lies near the launcher itself. Inputs are built on disk under the
 * fixture's temporary folders, then the returned list, the sizes and the exact error texts are
 * compared. Title and digest checks depend on a game identity set through SetGameIdentity, so
 * tests that change it keep a copy and put it back at the end.
 */
#include "import/source.h"

#include <gtest/gtest.h>

#include "import/game_identity.h"
#include "launcher/support/installation_fixture.h"

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;
using test::ConsolePackageWriter;
using test::PackageLayout;

class SourceTest : public test::InstallationTest {
 protected:
  // A title ID equal to the layout's default counts as not set and becomes the test game's, so a
  // case cannot ask for the default itself. An explicit 0x12345678 is kept. The path is returned
  // so that a call can stand directly inside the call under test.
  fs::path Package(const fs::path& path, PackageLayout layout = {}) {
    layout.titleId = layout.titleId == PackageLayout{}.titleId ? test::kTestTitleId : layout.titleId;
    ConsolePackageWriter writer(layout);
    writer.AddFile("default.xex", "x");
    test::WriteFile(path, writer.Build());
    return path;
  }
  // One byte goes into each game file, so the size reported for such an install equals the number
  // of files in GameFiles().
  void PreviousInstall(const fs::path& root) {
    for (const auto& [path, data] : GameFiles()) test::WriteFile(root / "assets" / path, "y");
  }
};

TEST_F(SourceTest, CheckPackageFileTexts) {
  struct Case {
    const char* what;
    PackageLayout layout;
    // The length the written package is resized to; 0 leaves it whole.
    size_t cut;
    const char* text;
  };
  // Each layout departs from the default in a single field, so a refusal can only come from that
  // field. Package() still fills in the test title ID for update and live.
  PackageLayout other_game, update, live;
  other_game.titleId = 0x12345678;
  update.contentType = 0x000B0000;
  live.magic = "LIVE";
  const Case cases[] = {
      {"good", {}, 0, ""},
      {"live", live, 0, ""},
      {"exactly the minimum", {}, 49152, ""},
      {"one byte short", {}, 49151, "This file is too small to be an Xbox 360 package."},
      {"other game", other_game, 0,
       "This package is for a different game (title ID 12345678). Tamberlyn Q88 is 4D5307E6."},
      {"title update", update, 0,
       "This Tamberlyn Q88 package is not the game itself (it may be a title update, save or theme)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The package is written anew for every case, so a cut made for one case does not reach the
    // next.
    fs::path path = Package(temp_ / "p.pkg", c.layout);
    if (c.cut) fs::resize_file(path, c.cut);
    std::string error;
    uint64_t size = 0;
    // An empty text stands for acceptance, so one column gives both the expected result and the
    // expected message.
    EXPECT_EQ(CheckPackageFile(path, error, size), std::string(c.text).empty());
    EXPECT_EQ(error, c.text);
    // The size is reported for refused files too: 49151 for the one that is a byte short.
    EXPECT_EQ(size, fs::file_size(path));
  }
  std::string error;
  uint64_t size = 0;
  // At 60000 bytes the file is above the 49152 minimum, so it is refused for its content and not
  // for its size.
  test::WriteFile(temp_ / "zip", std::string(60000, 'Z'));
  EXPECT_FALSE(CheckPackageFile(temp_ / "zip", error, size));
  EXPECT_EQ(error, "This is not an Xbox 360 package. Choose the Tamberlyn Q88 package file itself (4D5307E6...).");
  EXPECT_FALSE(CheckPackageFile(temp_ / "missing", error, size));
  EXPECT_EQ(error, "The selected file could not be opened.");

  // A launcher built without the identity says so, not that the game differs.
  const GameIdentity fixture = Game();
  // The package checked next is a good one; the empty identity is all that differs from the first
  // case.
  SetGameIdentity(GameIdentity{});
  EXPECT_FALSE(CheckPackageFile(Package(temp_ / "p.pkg", {}), error, size));
  EXPECT_EQ(error, kNoIdentityText);
  SetGameIdentity(fixture);
}

TEST_F(SourceTest, DigestMatchesOnlyTheExpectedSixtyFourCharacters) {
  const GameIdentity fixture = Game();
  const std::string digest(64, 'A');
  struct Case {
    std::string expected;
    std::string digest;
    bool matches;
  };
  // Equality is not enough: pairs of 63, 65 and 0 characters are identical on both sides and still
  // must not match.
  const Case cases[] = {
      {digest, digest, true},
      {digest, std::string(64, 'a'), false},  // letter case counts
      {digest, digest.substr(0, 63), false},
      {digest, digest + "A", false},
      {digest.substr(0, 63), digest.substr(0, 63), false},  // a short expected digest matches nothing
      {digest + "A", digest + "A", false},                  // nor does a long one
      {"", "", false},                                      // a launcher without the identity
  };
  for (const Case& c : cases) {
    // Starts from the fixture's identity so that only the expected digest varies between cases.
    GameIdentity id = fixture;
    id.expectedXexDigest = c.expected;
    SetGameIdentity(id);
    EXPECT_EQ(MatchesExpectedDigest(c.digest), c.matches) << c.expected.size() << " " << c.digest;
  }
  SetGameIdentity(fixture);
}

TEST_F(SourceTest, ClassifyFilesFoldersAndOwnData) {
  std::string error;
  auto list = ClassifySource(Package(temp_ / "a" / "p.pkg"), paths_.resources, error);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, SourceKind::Package);

  InstallOldAssets();
  // Both the folder above the data and the data folder itself must be refused as a source.
  EXPECT_TRUE(ClassifySource(root_, paths_.resources, error).empty());
  EXPECT_EQ(error, "That is this copy's own game data. Choose your Xbox 360 package instead.");
  EXPECT_TRUE(ClassifySource(paths_.resources, paths_.resources, error).empty());

  PreviousInstall(temp_ / "Old" / "Game");
  // The chosen folder is one level above the install; the result must name the inner folder that
  // holds assets, not the folder chosen.
  list = ClassifySource(temp_ / "Old", paths_.resources, error);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, SourceKind::PreviousInstall);
  EXPECT_EQ(list[0].path, temp_ / "Old" / "Game");
  EXPECT_EQ(list[0].size, 7u) << "one byte in each of the seven files";
  EXPECT_EQ(SourceLabel(list[0]), "Previous install: " + (temp_ / "Old" / "Game").string());

  // A folder that exists but holds nothing gets a different text from a path that does not exist.
  fs::create_directories(temp_ / "empty");
  EXPECT_TRUE(ClassifySource(temp_ / "empty", paths_.resources, error).empty());
  EXPECT_EQ(error, "No Tamberlyn Q88 package was found in that folder.");
  EXPECT_TRUE(ClassifySource(temp_ / "nowhere", paths_.resources, error).empty());
  EXPECT_EQ(error, "The selected file or folder could not be found.");
}

TEST_F(SourceTest, FolderScanStopsSevenLevelsDown) {
  fs::path deep = temp_ / "scan";
  // Six folders put found.pkg on the seventh level below scan and too_deep.pkg on the eighth. Both
  // are good packages, so depth alone decides.
  for (int i = 0; i < 6; ++i) deep /= "d";
  Package(deep / "found.pkg");
  Package(deep / "d" / "too_deep.pkg");
  std::string error;
  auto list = ClassifySource(temp_ / "scan", paths_.resources, error);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].path.filename(), "found.pkg");
}

// A folder scan looks at 20,000 entries and checks 400 files big enough to be
// a package; the package past either cap is not found. The package lies in a
// sub-folder, which is read after every entry of the folder above it.
TEST_F(SourceTest, FolderScanStopsAtItsCaps) {
  // True only when the scan lists exactly one source; the error text is not looked at.
  auto found = [&](const fs::path& folder) {
    std::string error;
    return ClassifySource(folder, paths_.resources, error).size() == 1;
  };
  // Entries: the files, the sub-folder and the package in it.
  const fs::path many = temp_ / "many";
  Package(many / "sub" / "p.pkg");
  // 19998 files, the sub-folder and the package make 20000 entries. The files are empty, so they
  // use up the entry cap without touching the cap on checked files.
  for (int i = 0; i < 19998; ++i) test::WriteFile(many / std::to_string(i), "");
  EXPECT_TRUE(found(many)) << "the package is the 20,000th entry";
  test::WriteFile(many / "one more", "");
  EXPECT_FALSE(found(many)) << "the package is the 20,001st entry";

  // Checked files: big enough, but not packages.
  const fs::path big = temp_ / "big";
  Package(big / "sub" / "p.pkg");
  for (int i = 0; i < 399; ++i) {
    test::WriteFile(big / std::to_string(i), "");
    // Growing an empty file fills it with zero bytes, which gives it a package's least size
    // without a package's header. With 399 of these the real package is the 400th check.
    fs::resize_file(big / std::to_string(i), 49152);
  }
  EXPECT_TRUE(found(big)) << "the package is the 400th file checked";
  test::WriteFile(big / "one more", "");
  fs::resize_file(big / "one more", 49151);
  EXPECT_TRUE(found(big)) << "a file one byte short of a package is not checked";
  fs::resize_file(big / "one more", 49152);
  EXPECT_FALSE(found(big)) << "the package is the 401st file checked";
}

TEST_F(SourceTest, FindPackagesBesideTheLauncher) {
  Package(root_ / "z.pkg");
  Package(root_ / "Game Package" / "a.pkg");
  Package(root_ / "resources" / "ignored.pkg");
  // The link leads to a package that is already listed. Neither it nor the package under resources
  // may add to the three results.
  fs::create_symlink(root_ / "z.pkg", root_ / "link.pkg");
  PreviousInstall(root_ / "Older");
  auto list = FindPackages(root_);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, root_ / "z.pkg");
  EXPECT_EQ(list[1].path, root_ / "Game Package" / "a.pkg") << "Game Package is searched first";
  EXPECT_EQ(list[2].kind, SourceKind::PreviousInstall);
  EXPECT_EQ(list[2].path, root_ / "Older");

  // A sibling installation's data is found as the previous install.
  PreviousInstall(temp_ / "Sibling" / "resources");
  test::WriteFile(temp_ / "Sibling" / "Tamberlyn Q88", "launcher");
  EXPECT_EQ(FindPreviousInstall(root_), temp_ / "Sibling" / "resources");
  list = FindPackages(root_);
  ASSERT_EQ(list.size(), 4u) << "the sibling comes after what lies beside the launcher";
  EXPECT_EQ(list[3].kind, SourceKind::PreviousInstall);
  EXPECT_EQ(list[3].path, temp_ / "Sibling" / "resources");
  // Rules out that the equality below holds merely because both sizes are zero.
  EXPECT_GT(list[3].size, 0u);
  EXPECT_EQ(list[3].size, list[2].size) << "sized by its game data, as the other";

  // The installer's layout, its Setup program in the folder above and the
  // game data in Game there, comes before any sibling.
  PreviousInstall(temp_ / "Game");
  test::WriteFile(temp_ / "Setup Tamberlyn Q88", "setup");
  // Sibling is still in place, so this shows which of the two is preferred, not just that Game is
  // found.
  EXPECT_EQ(FindPreviousInstall(root_), temp_ / "Game");
}

}  // namespace
}  // namespace tb::launcher
