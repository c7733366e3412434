/*
 * Runs the update worker from start to end against a local release server and a throwaway
 * installation folder, then checks the final status, the setup log, the requests the server saw
 * and the files left on disk. Tests put a signed release on the server, adjust the worker's
 * settings or plant file faults, and run the worker on the test's own thread. The address
 * variable, the log folder and the fault hook are shared by the whole process, so the fixture sets
 * the first two before a test and resets all three after it. Refresh callbacks let a test look at
 * the worker, or cancel it, at a chosen stage.
 */
#include "update/update_worker.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <openssl/sha.h>
#include <stdlib.h>
#include <unistd.h>

#include "app/setup_log.h"
#include "import/update_leftovers.h"
#include "launcher/support/child_run.h"
#include "launcher/update/installation_fixture.h"
#include "launcher/update/release_server.h"
#include "launcher/update/zip_builder.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "update/install.h"
#include "update/release_check.h"

namespace tb::launcher {
namespace {

using tb::test::FileTree;
using tb::test::InstallationFixture;
using tb::test::ReleaseServer;
using tb::test::ServedAnswer;

// Gives lower-case hex, high half of each byte first, so the byte 0x4f becomes "4f". The 32 digest
// bytes give 64 characters, the same length as the made-up digests the tests serve.
std::string HexSha256(const std::vector<uint8_t>& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text.push_back(hex[b >> 4]);
    text.push_back(hex[b & 15]);
  }
  return text;
}

// Puts every path below one top folder, "Tamberlyn Q88/", and marks only the launcher and the game
// executable. Paths in the tree are therefore relative to the installation root, as in the trees
// the tests compare.
std::vector<uint8_t> ZipOf(const FileTree& tree) {
  tb::test::ZipSpec spec;
  for (const auto& [path, content] : tree) {
    bool program = path == "Tamberlyn Q88" || path == "resources/runtime/Tamberlyn Q88";
    spec.entries.push_back({"Tamberlyn Q88/" + path, content, 8, 0, program ? 0100755u : 0100644u});
  }
  return BuildZip(spec);
}

// One release on the test service: its answer, archive and signature.
struct ServedRelease {
  // The defaults describe a complete, valid release that is newer than the 0.9.7c the fixture
  // claims to be, so Serve({}) is the case that installs. A failing case changes one field and
  // leaves the others right.
  std::string version = "1.0";
  // Empty means that Serve packs the fixture's release of this version, so an archive of no bytes
  // cannot be served through this field.
  std::vector<uint8_t> archive;
  std::string digest;     // empty: the archive's own
  std::string signature;  // empty: signed with the test key
  // False leaves the signature out of the release's answer only; the file itself is still served
  // at its address.
  bool signature_listed = true;
  bool chunked = false;  // the download sent without a length
};

class UpdateWorkerTest : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself and a fresh signing key, whose public half goes
  // into the settings. What Serve signs with key_ is therefore accepted by the worker, and a
  // signature by another key is not.
  UpdateWorkerTest() : fixture_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    ::setenv("TB_UPDATE_API", server_.Url("/latest").c_str(), 1);
    SetLogFolder(fixture_.paths().logs);
    key_ = tb::test::MakeSigningKey();
    UpdatePublicKey public_key{};
    std::copy(key_.public_key.begin(), key_.public_key.end(), public_key.begin());
    settings_.version = "0.9.7c";
    settings_.key = public_key;
    settings_.game_running = [] { return false; };
    // Five rounds of one millisecond keep a test with a game that never ends short. The test that
    // ends its game in the third round needs this to be at least 3.
    settings_.wait_rounds = 5;
    settings_.wait_step = std::chrono::milliseconds(1);
  }
  ~UpdateWorkerTest() override {
    ::unsetenv("TB_UPDATE_API");
    // Hooks capture locals of the test by reference. A failed ASSERT returns from the test before
    // its own clearing line, so the hook must also be dropped here or it would outlive what it
    // refers to.
    platform::SetFaultHook({});
    SetLogFolder({});
  }

  // Serves the answer, the archive and the signature under matching names. The archive is settled
  // first because the digest, the signature and the size are all taken from its bytes. A test that
  // wants one address to fail calls this first and then replaces that address.
  void Serve(ServedRelease release) {
    if (release.archive.empty()) release.archive = ZipOf(InstallationFixture::Release(release.version));
    std::string name = "Tamberlyn-Q88-VADE-PC-Vuzizu-v" + release.version + ".zip";
    std::string digest = release.digest.empty() ? HexSha256(release.archive) : release.digest;
    std::string signature = release.signature.empty() ? tb::test::Sign(key_, release.archive) : release.signature;
    std::string assets = R"({"name":")" + name + R"(","size":)" + std::to_string(release.archive.size()) +
                         R"(,"digest":"sha256:)" + digest + R"(","browser_download_url":")" + server_.Url("/dl/" + name) +
                         "\"}";
    if (release.signature_listed) {
      assets += R"(,{"name":")" + name + R"(.sig","browser_download_url":")" + server_.Url("/dl/" + name + ".sig") +
                "\"}";
    }
    server_.Serve("/latest", {200, R"({"tag_name":"v)" + release.version + R"(","assets":[)" + assets + "]}"});
    server_.Serve("/dl/" + name, {200, std::string(release.archive.begin(), release.archive.end()), release.chunked});
    server_.Serve("/dl/" + name + ".sig", {200, signature});
  }

  // Runs one update to its end on this thread and returns the final status. The callback may ask
  // the worker for its status or cancel it, as it runs inside Work.
  UpdateStatus Run(std::function<void(UpdateWorker&)> on_refresh = {}) {
    // The callback needs the worker, which does not exist yet when the callback is made. It holds
    // this pointer by reference, and the pointer is filled in before Work; a refresh with a
    // callback during construction would meet null.
    UpdateWorker* self = nullptr;
    UpdateWorker worker(fixture_.paths(), settings_, [&] {
      ++refreshes_;
      if (on_refresh) on_refresh(*self);
    });
    self = &worker;
    worker.Work();
    return worker.Status();
  }

  // A missing log reads as empty text, so a search in it fails as an ordinary expectation.
  std::string Log() { return InstallationFixture::ReadTree(fixture_.paths().logs)["setup.log"]; }
  // The worker writes its log inside the installation even when it changes nothing else, so the
  // log is left out here and in OldInstallation to let the two trees be compared whole.
  FileTree Installation() {
    FileTree tree = InstallationFixture::ReadTree(fixture_.paths().root);
    tree.erase("resources/runtime/logs/setup.log");
    return tree;
  }
  static FileTree OldInstallation() {
    FileTree tree = InstallationFixture::OldInstallation();
    tree.erase("resources/runtime/logs/setup.log");
    return tree;
  }
  bool Requested(const std::string& prefix) {
    for (const auto& request : server_.Requests()) {
      // Searching backwards from position 0 can match only at the start, so "/dl/" finds requests
      // for the archive or its signature but not a path that merely contains it.
      if (request.path.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  ReleaseServer server_;
  InstallationFixture fixture_;
  tb::test::SigningKey key_;
  UpdateSettings settings_;
  int refreshes_ = 0;
};

// A running game of any session or user holds the installation's running
// lock: the update waits for it to go, settles a cut-off swap only then, and
// keeps every game from starting until it has installed.
TEST_F(UpdateWorkerTest, ARunningGameIsWaitedForThroughItsHold) {
  Serve({});
  const Paths& paths = fixture_.paths();
  // Plants a cut-off swap that can still be completed: the record names README.txt and the new
  // content lies beside it. The tree is read after this, so the comparison also shows that the
  // repair did not begin while the game held the lock.
  fixture_.WriteTree(paths.root, {{"resources/.update-swap", "tb-install-swap 1\n1 README.txt\n"},
                                  {"README.txt.update-new", "new readme"}});
  const FileTree before = Installation();
  platform::NamedMutex game;
  ASSERT_EQ(HoldForGame(paths, game), platform::NamedMutex::Status::Owned);
  // The game_running setting still says false here, so the lock alone has to reveal the game.
  UpdateStatus status = Run();
  EXPECT_EQ(status.stage, UpdateStage::Failed);
  EXPECT_NE(status.error_text.find("is still running from this folder"), std::string::npos) << status.error_text;
  EXPECT_EQ(Installation(), before) << "nothing is changed under the game";
  EXPECT_FALSE(Requested("/latest"));

  // The game ends while the update waits.
  int rounds = 0;
  // Used as a clock: the worker asks it once per waiting round. Rounds 1 and 2 find the lock held
  // and round 3 releases it. The count of exactly 3 checked below shows that the worker tries the
  // lock after asking, in the same round, and then stops waiting.
  settings_.game_running = [&] {
    if (++rounds == 3) game.Release();
    return false;
  };
  int renames = 0;
  int held = 0;  // renames of the repair and the install made while no game could start
  // A hook that returns true makes the file operation fail; this one returns false and only
  // watches. At each rename it tries to take the hold a starting game would take, and AlreadyHeld
  // means the update is keeping games out at that moment.
  platform::SetFaultHook([&](platform::FileOp op, const fs::path&) {
    if (op == platform::FileOp::Rename) {
      platform::NamedMutex late;
      ++renames;
      held += HoldForGame(paths, late) == platform::NamedMutex::Status::AlreadyHeld;
    }
    return false;
  });
  status = Run();
  platform::SetFaultHook({});
  ASSERT_EQ(status.stage, UpdateStage::Installed) << status.error_text;
  EXPECT_EQ(rounds, 3);
  // Without this, no renames at all would pass the next check as 0 == 0.
  EXPECT_GT(renames, 0);
  EXPECT_EQ(held, renames) << "a game could start under the repair or the install";
  EXPECT_NE(Log().find("Update: completed the new program files (an update was cut off)."), std::string::npos);
  EXPECT_FALSE(fs::exists(paths.resources / ".update-swap"));
  // The repair first puts "new readme" in place, then the install replaces it with the text of
  // release 1.0, so both steps must have run in that order.
  EXPECT_EQ(Installation()["README.txt"], InstallationFixture::Release("1.0")["README.txt"]);
  platform::NamedMutex after;
  EXPECT_EQ(HoldForGame(paths, after), platform::NamedMutex::Status::Owned) << "the update lets go once it ends";
}

// A running games' lock that is a link is no lock: nothing is asked or changed.
TEST_F(UpdateWorkerTest, ARunningLockThatIsALinkStopsTheUpdate) {
  Serve({});
  // Nothing exists at this path, so the link dangles. Creating the lock file through the link
  // would make the target, which is why the test checks afterwards that it is still absent.
  const fs::path elsewhere = fixture_.folder() / "elsewhere";
  fs::create_symlink(elsewhere, fixture_.paths().resources / kRunningLockName);
  const UpdateStatus status = Run();
  EXPECT_EQ(status.stage, UpdateStage::Failed);
  EXPECT_EQ(status.error_text,
            "The lock file resources/.running.lock could not be opened (it is a symbolic link); remove it (a new one "
            "is made), then try again. Nothing was changed.");
  EXPECT_EQ(Installation(), OldInstallation());
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_FALSE(Requested("/latest"));
}

TEST_F(UpdateWorkerTest, InstallsANewerRelease) {
  Serve({});
  std::vector<UpdateStage> stages;
  UpdateStatus status = Run([&](UpdateWorker& worker) {
    UpdateStage stage = worker.Status().stage;
    // Refreshes repeat within a stage as the download advances, so only changes of stage are kept.
    // The last entry, Installed, shows that the callback also runs once the final stage is set.
    if (stages.empty() || stages.back() != stage) stages.push_back(stage);
  });
  ASSERT_EQ(status.stage, UpdateStage::Installed) << status.error_text;
  EXPECT_EQ(stages, (std::vector<UpdateStage>{UpdateStage::Checking, UpdateStage::Downloading, UpdateStage::Verifying,
                                              UpdateStage::Unpacking, UpdateStage::Installing, UpdateStage::Installed}));
  EXPECT_EQ(status.latest_version, "1.0");
  EXPECT_GT(status.downloaded, 0u);
  EXPECT_EQ(status.downloaded, status.total);

  FileTree after = Installation();
  EXPECT_EQ(after["Tamberlyn Q88"], "new launcher 1.0");
  EXPECT_EQ(after["resources/runtime/Tamberlyn Q88"], "new game 1.0");
  EXPECT_EQ(after["resources/runtime/version.txt"], "1.0\r\n");
  EXPECT_EQ(after["resources/assets/default.xex"], "game data");
  EXPECT_EQ(after["resources/userdata/tb.toml"], "settings");
  EXPECT_EQ(after.count("second.exe"), 0u);
  EXPECT_FALSE(fs::exists(fixture_.paths().resources / ".update"));
  EXPECT_TRUE(fs::status(fixture_.paths().gameExe).permissions() != fs::perms::none &&
              (fs::status(fixture_.paths().gameExe).permissions() & fs::perms::owner_exec) != fs::perms::none);

  std::string log = Log();
  // The elements are wrapped in std::string because a braced list in a range loop needs one
  // element type, and the first is already a string built at run time.
  for (const std::string& line :
       {"Update: asking " + server_.Url("/latest"), std::string("Update: latest release v1.0, this copy v0.9.7c"),
        std::string("Update: downloaded Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip, SHA-256 "),
        std::string("Update: signature of Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip verified."),
        std::string("Update: replaced 6 program files."), std::string("Update: installed v1.0.")}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  for (const auto& request : server_.Requests()) EXPECT_EQ(request.user_agent, "Tamberlyn Q88/0.9.7c");
}

// The download folder and what is unpacked there are open to every user
// who may write resources, whatever this user's umask, so another user's
// next start or update can clear them when this update is cut off.
TEST_F(UpdateWorkerTest, TheDownloadFolderIsEveryInstallationUsers) {
  Serve({});
  const fs::path download = fixture_.paths().resources / ".update";
  ::chmod(fixture_.paths().resources.c_str(), 0777);
  std::set<std::string> modes;
  platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
    // Looks at the folders when a file below .update is about to be written, since they are gone
    // once the update ends. The text comparison with the download path leaves out writes elsewhere
    // in the installation.
    if (op != platform::FileOp::OpenWrite || path.native().rfind(download.native(), 0) != 0) return false;
    // Climbs from the file's folder to .update itself: a file in .update/a/b records .update/a/b,
    // .update/a and .update. Each of these starts with the download path, so comparing lengths is
    // enough to stop the climb there.
    for (fs::path folder = path.parent_path(); folder.native().size() >= download.native().size();
         folder = folder.parent_path()) {
      struct stat st {};
      if (::stat(folder.c_str(), &st) == 0)
        modes.insert(folder.lexically_relative(download).string() + " " + std::to_string(st.st_mode & 0777));
    }
    return false;
  });
  // With this umask a folder created with mode 0777 comes out as 0700, so the expected mode
  // appears only if the worker sees to it itself. The umask belongs to the whole process and is
  // put back straight after the run.
  const mode_t umask_before = ::umask(077);
  const UpdateStatus status = Run();
  ::umask(umask_before);
  platform::SetFaultHook({});
  ASSERT_EQ(status.stage, UpdateStage::Installed) << status.error_text;
  ASSERT_FALSE(modes.empty());
  // The mode was written in decimal, and 0777 is 511. It is cut off after the last space because
  // the folder name before it can hold spaces too, as in "Tamberlyn Q88".
  for (const std::string& mode : modes) EXPECT_EQ(mode.substr(mode.rfind(' ') + 1), "511") << mode;
}

// An archive made where files carry no modes still installs both programs
// executable; a file the archive marks executable stays so, others do not.
// A download sent without a length still shows a total: the release's size
// from the release's answer, from before the first bytes on.
TEST_F(UpdateWorkerTest, ADownloadWithoutALengthShowsTheReleasesSizeAsItsTotal) {
  // Built here rather than left to Serve, so that its size is known for the comparison with each
  // total shown.
  const std::vector<uint8_t> archive = ZipOf(InstallationFixture::Release("1.0"));
  Serve({.archive = archive, .chunked = true});
  std::vector<uint64_t> totals;
  UpdateStatus status = Run([&](UpdateWorker& worker) {
    const UpdateStatus now = worker.Status();
    if (now.stage == UpdateStage::Downloading) totals.push_back(now.total);
  });
  ASSERT_EQ(status.stage, UpdateStage::Installed) << status.error_text;
  ASSERT_FALSE(totals.empty());
  for (uint64_t total : totals) EXPECT_EQ(total, archive.size());
}

TEST_F(UpdateWorkerTest, ProgramsAreInstalledExecutableWhateverTheArchiveSays) {
  FileTree tree = InstallationFixture::Release("1.0");
  tree["resources/runtime/tool.sh"] = "#!/bin/sh\n";
  tb::test::ZipSpec spec;
  for (const auto& [path, content] : tree) {
    // Only tool.sh carries a mode and a system number. The other entries, both programs among
    // them, have zero in both, so the programs can become executable only through the installer's
    // own knowledge of their paths.
    bool marked = path == "resources/runtime/tool.sh";
    spec.entries.push_back({.name = "Tamberlyn Q88/" + path,
                            .data = content,
                            .unix_mode = marked ? 0100755u : 0u,
                            .made_by_system = static_cast<uint8_t>(marked ? 3 : 0)});
  }
  Serve({.archive = BuildZip(spec)});
  UpdateStatus status = Run();
  ASSERT_EQ(status.stage, UpdateStage::Installed) << status.error_text;
  const Paths& paths = fixture_.paths();
  // On Linux, root too gets X_OK for a file only when some execute bit is set, so these checks
  // also tell the files apart when the tests run as root.
  EXPECT_EQ(::access(paths.launcherExe.c_str(), X_OK), 0);
  EXPECT_EQ(::access(paths.gameExe.c_str(), X_OK), 0);
  EXPECT_EQ(::access((paths.runtime / "tool.sh").c_str(), X_OK), 0);
  EXPECT_NE(::access((paths.root / "README.txt").c_str(), X_OK), 0);
  EXPECT_NE(::access((paths.runtime / "version.txt").c_str(), X_OK), 0);
}

// Without a key nothing fetched could be trusted, so nothing is fetched.
TEST_F(UpdateWorkerTest, ACopyWithoutAnUpdateKeyAsksNothing) {
  Serve({});
  settings_.key.reset();
  UpdateStatus status = Run();
  EXPECT_EQ(status.stage, UpdateStage::Failed);
  EXPECT_EQ(status.error_text,
            "This copy was built without an update key, so it cannot check an update. Nothing was changed.");
  // Stronger than looking for "/latest": the worker must stop before any request, although a valid
  // release is being served.
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(Installation(), OldInstallation());
}

// A copy built without a release service, and with no TB_UPDATE_API, says so
// instead of asking an address without a host.
TEST_F(UpdateWorkerTest, ACopyWithoutAReleaseServiceSaysSo) {
  ::unsetenv("TB_UPDATE_API");
  // The variable must be gone before this is asked. An address that remains is built in, and
  // running on would send the test to a real service.
  if (!ReleaseQueryAddress().empty()) GTEST_SKIP() << "built with a release service";
  UpdateStatus status = Run();
  EXPECT_EQ(status.stage, UpdateStage::Failed);
  EXPECT_EQ(status.error_text, "Could not check for updates: the update service is not configured.");
  EXPECT_EQ(Installation(), OldInstallation());
}

TEST_F(UpdateWorkerTest, ASameOrOlderReleaseIsUpToDate) {
  // This is the version the fixture claims to be. An older release, 0.9.7, is served in the last
  // test.
  Serve({.version = "0.9.7c"});
  UpdateStatus status = Run();
  EXPECT_EQ(status.stage, UpdateStage::UpToDate);
  EXPECT_EQ(status.latest_version, "0.9.7c");
  EXPECT_FALSE(fs::exists(fixture_.paths().resources / ".update"));
  EXPECT_FALSE(Requested("/dl/"));
  EXPECT_EQ(Installation(), OldInstallation());
}

// Every failure leaves the old installation whole and resources/.update gone.
TEST_F(UpdateWorkerTest, FailuresChangeNothing) {
  // Edits the release tree before packing it. Serve then signs and hashes the edited archive, so
  // checksum and signature hold and the failure has to come from the check of the contents.
  auto release_tree = [](auto edit) {
    FileTree tree = InstallationFixture::Release("1.0");
    edit(tree);
    return ZipOf(tree);
  };
  // Made like the fixture's key, but its public half is never given to the worker.
  tb::test::SigningKey stranger = tb::test::MakeSigningKey();
  // One row of the table: arrange may change the server, the settings or the fault hook, and error
  // is the whole text expected in the status and, after "Update FAILED: ", in the log.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string error;
  } cases[] = {
      {"no release", [&] { server_.Serve("/latest", {404, ""}); },
       "Could not check for updates: no release was found."},
      {"busy service", [&] { server_.Serve("/latest", {429, ""}); },
       "Could not check for updates: GitHub is busy (too many checks), try again in an hour."},
      {"no signature listed", [&] { Serve({.signature_listed = false}); },
       "Could not check for updates: release v1.0 has no signature, so its download could not be checked."},
      {"download refused",
       [&] {
         Serve({});
         // Must follow Serve, which would otherwise put the good archive back at this address.
         server_.Serve("/dl/Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip", {500, ""});
       },
       "The download did not finish: the server answered 500. Nothing was changed."},
      {"wrong digest", [&] { Serve({.digest = std::string(64, 'a')}); },
       "The download did not match the release's checksum, so it was not used. Nothing was changed."},
      {"signature missing on the service",
       [&] {
         Serve({});
         // The answer still lists the signature, so the worker downloads the archive and fails
         // only when it fetches the signature. In the case where none is listed it stops earlier,
         // while checking.
         server_.Serve("/dl/Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip.sig", {404, ""});
       },
       "The download's signature could not be fetched: no release was found. Nothing was changed."},
      {"signed by another key",
       [&] {
         auto archive = ZipOf(InstallationFixture::Release("1.0"));
         // The digest matches and the signature is a real one over these very bytes, so nothing
         // but the key can make the check fail.
         Serve({.archive = archive, .signature = tb::test::Sign(stranger, archive)});
       },
       "The download's signature is not valid for this copy, so it was not used. Nothing was changed."},
      {"signature of other bytes",
       [&] { Serve({.signature = tb::test::Sign(key_, std::vector<uint8_t>{1, 2, 3})}); },
       "The download's signature is not valid for this copy, so it was not used. Nothing was changed."},
      {"not a zip", [&] { Serve({.archive = std::vector<uint8_t>(100, 'x')}); },
       "The download could not be unpacked: the download is not a ZIP. Nothing was changed."},
      {"version file of another version",
       [&] { Serve({.archive = release_tree([](FileTree& t) { t["resources/runtime/version.txt"] = "1.1\r\n"; })}); },
       "The download is not a Tamberlyn Q88 v1.0 release. Nothing was changed."},
      {"version file with a tab",
       [&] { Serve({.archive = release_tree([](FileTree& t) { t["resources/runtime/version.txt"] = "1.0\t"; })}); },
       "The download is not a Tamberlyn Q88 v1.0 release. Nothing was changed."},
      {"version file of 64 bytes",
       [&] {
         // The 3 characters of "1.0" and 61 spaces make 64 bytes. The text starts with the right
         // version, so the refusal must come from what follows it.
         Serve({.archive = release_tree(
                    [](FileTree& t) { t["resources/runtime/version.txt"] = "1.0" + std::string(61, ' '); })});
       },
       "The download is not a Tamberlyn Q88 v1.0 release. Nothing was changed."},
      {"no game program",
       [&] { Serve({.archive = release_tree([](FileTree& t) { t.erase("resources/runtime/Tamberlyn Q88"); })}); },
       "The download is not a Tamberlyn Q88 v1.0 release. Nothing was changed."},
      {"install fails",
       [&] {
         Serve({});
         // Refuses only the rename of README.txt. Program files replaced before it have to be put
         // back, or the comparison with the old tree at the end of the loop fails.
         platform::SetFaultHook([](platform::FileOp op, const fs::path& path) {
           return op == platform::FileOp::Rename && path.filename() == "README.txt";
         });
       },
       "The update could not be installed: could not replace README.txt (is a file in use?); nothing was changed."},
      {"download folder refused",
       [&] {
         Serve({});
         // An operation refused by the hook is reported as an input/output error, which is where
         // the text in brackets comes from.
         platform::SetFaultHook([](platform::FileOp op, const fs::path&) { return op == platform::FileOp::CreateFolder; });
       },
       "Could not save the download in resources/.update (the disk reported an input/output error)."},
      {"download file refused",
       [&] {
         Serve({});
         // A folder where the download goes: the folder is made, the file is not.
         platform::SetFaultHook([](platform::FileOp op, const fs::path& path) {
           // This makes .update together with a folder at the archive's own name. Returning false
           // lets the worker's creation of .update go on, and opening the archive for writing then
           // meets a directory.
           if (op == platform::FileOp::CreateFolder && path.filename() == ".update")
             fs::create_directories(path / "Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip");
           return false;
         });
       },
       "Could not save the download in resources/.update (Is a directory)."},
      {"game keeps running",
       [&] {
         Serve({});
         settings_.game_running = [] { return true; };
       },
       "Tamberlyn Q88 is still running from this folder (in your session or another user's). Close it, then try "
       "again."},
  };
  for (const Case& c : cases) {
    // Each case gets its own installation, named by its place in the table, so the first is
    // "case-0". The server, the key and settings_ are shared by all cases.
    InstallationFixture fixture(std::string("case-") + std::to_string(&c - cases));
    // Undoes what an earlier case changed in the settings, so it has to come before arrange. The
    // new value is complete before it is assigned, which is why it can read the old version and
    // key.
    settings_ = UpdateSettings{settings_.version, settings_.key, [] { return false; }, 5, std::chrono::milliseconds(1)};
    UpdatePublicKey key{};
    std::copy(key_.public_key.begin(), key_.public_key.end(), key.begin());
    settings_.key = key;
    // The log is read back from this case's own tree below, so the log folder has to move along
    // with the installation.
    SetLogFolder(fixture.paths().logs);
    c.arrange();
    UpdateWorker worker(fixture.paths(), settings_, {});
    worker.Work();
    // Cleared before the results are read and before the next case, which would otherwise inherit
    // the fault.
    platform::SetFaultHook({});
    UpdateStatus status = worker.Status();
    EXPECT_EQ(status.stage, UpdateStage::Failed) << c.what;
    EXPECT_EQ(status.error_text, c.error) << c.what;
    FileTree after = InstallationFixture::ReadTree(fixture.paths().root);
    std::string log = after["resources/runtime/logs/setup.log"];
    EXPECT_NE(log.find("Update FAILED: " + c.error), std::string::npos) << c.what;
    after.erase("resources/runtime/logs/setup.log");
    EXPECT_EQ(after, OldInstallation()) << c.what;
    EXPECT_FALSE(fs::exists(fixture.paths().resources / ".update")) << c.what;
  }
}

// The failures around the download that take no broken release: a swap the
// repair cannot settle (nothing is asked), an earlier download that cannot be
// cleared, a checked download that cannot be read back. Each is told, and the
// download is not left behind.
TEST_F(UpdateWorkerTest, FailuresAroundTheDownloadAreTold) {
  Serve({});
  const Paths& paths = fixture_.paths();
  fixture_.WriteTree(paths.root, {{"resources/.update-swap", "tb-install-swap 1\n1 README.txt\n"}});
  // The record names README.txt, but now neither the old file nor a new one beside it exists. The
  // repair can go neither forward nor back, unlike in the test where README.txt.update-new was
  // waiting.
  fs::remove(paths.root / "README.txt");
  UpdateStatus status = Run();
  EXPECT_EQ(status.stage, UpdateStage::Failed);
  const std::string unsettled =
      "An update of this folder was cut off, and its files can neither be completed nor put back (some are missing), "
      "so its program files may be a mix of two versions. Extract the whole ZIP of the release over this folder "
      "again, then delete resources/.update-swap.";
  EXPECT_EQ(status.error_text, unsettled);
  EXPECT_NE(Log().find("Update FAILED: " + unsettled), std::string::npos);
  EXPECT_FALSE(Requested("/latest"));
  // Removes the record and restores the file, so that the next two runs start from the old
  // installation and get past the repair.
  fs::remove(InstallRecordPath(paths));
  fixture_.WriteTree(paths.root, {{"README.txt", "old readme"}});

  platform::SetFaultHook([](platform::FileOp op, const fs::path& path) {
    return op == platform::FileOp::Remove && path.filename() == ".update";
  });
  status = Run();
  platform::SetFaultHook({});
  EXPECT_EQ(status.stage, UpdateStage::Failed);
  EXPECT_EQ(status.error_text,
            "Could not clear resources/.update, which an earlier update left (the disk reported an input/output "
            "error). Whoever ran that update can delete it; then try again. Nothing was changed.");
  EXPECT_FALSE(Requested("/dl/"));
  EXPECT_EQ(Installation(), OldInstallation());

  // The digest reads the download first; the second read is the one unpacked.
  int reads = 0;
  platform::SetFaultHook([&](platform::FileOp op, const fs::path& path) {
    // The count rises only for reads of a file ending in .zip, because && stops before ++reads
    // otherwise; the extension of the signature file is .sig. The first read gives 1 == 2 and goes
    // through, the second gives 2 == 2 and fails.
    return op == platform::FileOp::OpenRead && path.extension() == ".zip" && ++reads == 2;
  });
  status = Run();
  platform::SetFaultHook({});
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(status.stage, UpdateStage::Failed);
  EXPECT_EQ(status.error_text, "The download could not be unpacked: the download could not be read. Nothing was changed.");
  EXPECT_FALSE(fs::exists(paths.resources / ".update"));
  EXPECT_EQ(Installation(), OldInstallation());
}

// A cancel asked while the download is checked is honoured before anything is
// unpacked, and the download goes.
TEST_F(UpdateWorkerTest, CancelWhileVerifyingStopsBeforeUnpacking) {
  Serve({});
  std::vector<UpdateStage> stages;
  const UpdateStatus status = Run([&](UpdateWorker& worker) {
    const UpdateStage stage = worker.Status().stage;
    if (stages.empty() || stages.back() != stage) stages.push_back(stage);
    if (stage == UpdateStage::Verifying) worker.RequestCancel();
  });
  EXPECT_EQ(status.stage, UpdateStage::Cancelled);
  EXPECT_EQ(status.error_text, "");
  // The next line subtracts 2 from an unsigned size, which would wrap round to a huge index with
  // fewer entries, so the test has to stop here.
  ASSERT_GE(stages.size(), 2u);
  // Verifying directly before the final stage shows that Unpacking was never entered.
  EXPECT_EQ(stages[stages.size() - 2], UpdateStage::Verifying);
  EXPECT_TRUE(Requested("/dl/Tamberlyn-Q88-VADE-PC-Vuzizu-v1.0.zip.sig")) << "the cancel was taken before the check";
  EXPECT_FALSE(fs::exists(fixture_.paths().resources / ".update"));
  EXPECT_EQ(Installation(), OldInstallation());
}

// A running games' lock file closed to this user cannot tell whether a game
// runs: the update says whose file it is rather than that a game runs.
TEST_F(UpdateWorkerTest, ARunningLockClosedToThisUserIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make it and to become nobody";
  const struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) GTEST_SKIP() << "there is no user nobody to be the second user";
  const Paths& paths = fixture_.paths();
  const fs::path lock = paths.resources / kRunningLockName;
  std::ofstream(lock).put('\n');
  ::chmod(lock.c_str(), 0600);
  // Opens every folder from resources up to the fixture's own to other users. Otherwise nobody
  // could not reach the lock file, and the run would fail on a folder instead. The walk ends only
  // because resources lies below the fixture's folder.
  for (fs::path folder = paths.resources; folder != fixture_.folder().parent_path(); folder = folder.parent_path())
    ::chmod(folder.c_str(), 0755);
  // Says that a game runs, so a worker that trusted this over the closed lock would give the other
  // message and be noticed.
  settings_.game_running = [] { return true; };
  // Giving up root happens in a child, so this process keeps its rights for the tests that follow.
  // The result comes back as text, with the stage as a prefix, for the checks to be made here.
  const tb::launcher::test::ChildRun run = tb::launcher::test::RunInChild(
      [&]() -> std::string {
        UpdateWorker worker(paths, settings_, {});
        worker.Work();
        const UpdateStatus status = worker.Status();
        return (status.stage == UpdateStage::Failed ? "failed: " : "not failed: ") + status.error_text;
      },
      nobody);
  ASSERT_EQ(run.code, 0) << "99: the child could not become nobody";
  EXPECT_EQ(run.report,
            "failed: The lock file resources/.running.lock belongs to the user root and is closed to you, so whether "
            "Tamberlyn Q88 is running from this folder cannot be told. Ask the user root to start Tamberlyn Q88 once "
            "(which opens the file to you) or to remove the file, then try again. Nothing was changed.");
  EXPECT_FALSE(Requested("/latest"));
}

TEST_F(UpdateWorkerTest, WrongDigestIsLogged) {
  // Has the length of a real digest, so it is refused for its value and not for its form. The log
  // must then show both the computed and the expected digest.
  Serve({.digest = std::string(64, 'a')});
  Run();
  EXPECT_NE(Log().find("Update: SHA-256 "), std::string::npos);
  EXPECT_NE(Log().find(", expected " + std::string(64, 'a')), std::string::npos);
}

TEST_F(UpdateWorkerTest, CancelWhileWaitingNeedsNoNetwork) {
  Serve({});
  settings_.game_running = [] { return true; };
  UpdateWorker worker(fixture_.paths(), settings_, {});
  // Asked before Work, which is why Run is not used here. The worker has to keep the request until
  // it starts and notice it while it waits for the game, before any request goes out.
  worker.RequestCancel();
  worker.Work();
  EXPECT_EQ(worker.Status().stage, UpdateStage::Cancelled);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateWorkerTest, CancelDuringTheDownloadStopsIt) {
  // A large archive that arrives in many chunks.
  FileTree tree = InstallationFixture::Release("1.0");
  std::string noise(4 << 20, '\0');
  uint32_t x = 1;
  // Fills 4 MiB with noise that hardly compresses, so the archive stays large. Unsigned arithmetic
  // wraps at 32 bits and the top byte is taken, as the low bits of such a generator repeat soon.
  // From 1 the first step gives 1015568748, whose top byte is 60, or '<'. The bytes are the same
  // in every run.
  for (char& c : noise) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  tree["resources/runtime/big.bin"] = noise;
  Serve({.archive = ZipOf(tree)});
  UpdateStatus status = Run([](UpdateWorker& worker) {
    UpdateStatus now = worker.Status();
    // Waits until some bytes have arrived, so the cancel falls inside the transfer. The archive
    // must need more than one chunk, or downloaded would already equal total in the check below.
    if (now.stage == UpdateStage::Downloading && now.downloaded > 0) worker.RequestCancel();
  });
  EXPECT_EQ(status.stage, UpdateStage::Cancelled);
  EXPECT_EQ(status.error_text, "The download did not finish: cancelled. Nothing was changed.");
  EXPECT_LT(status.downloaded, status.total);
  EXPECT_FALSE(fs::exists(fixture_.paths().resources / ".update"));
  EXPECT_EQ(Installation(), OldInstallation());
}

TEST_F(UpdateWorkerTest, CancelWhileAskingIsLookedAtAfterTheAnswer) {
  // Cancels while the release is being asked for. Run makes a new worker each time, so a cancel
  // does not carry over from one of the three runs to the next.
  auto cancel_when_checking = [](UpdateWorker& worker) {
    if (worker.Status().stage == UpdateStage::Checking) worker.RequestCancel();
  };
  Serve({});
  EXPECT_EQ(Run(cancel_when_checking).stage, UpdateStage::Cancelled);
  EXPECT_FALSE(Requested("/dl/"));
  // 0.9.7 is older than 0.9.7c, so there is nothing to fetch and the worker reports UpToDate in
  // spite of the cancel. With the newer 1.0 above, the same cancel ends in Cancelled before any
  // download.
  Serve({.version = "0.9.7"});
  EXPECT_EQ(Run(cancel_when_checking).stage, UpdateStage::UpToDate);
  server_.Serve("/latest", {404, ""});
  UpdateStatus failed = Run(cancel_when_checking);
  EXPECT_EQ(failed.stage, UpdateStage::Cancelled);
  // When the question itself fails, the stage is Cancelled but the reason for the failure is still
  // kept in the text.
  EXPECT_EQ(failed.error_text, "Could not check for updates: no release was found.");
}

}  // namespace
}  // namespace tb::launcher
