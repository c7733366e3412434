#pragma once
// The console's system services for users, notifications, storage, save
// content and profile settings, answered by the port: four local users, a
// notification queue, requests that complete some frames after they start,
// content stored per user below the player's data folder, and profile
// settings in a file per user.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tb_pch.h"

namespace tb::user_services {

// Result codes the game relies on.
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kRefused = 5;          // another system screen is up
inline constexpr uint32_t kBadArguments = 87;
inline constexpr uint32_t kBufferTooSmall = 122;
inline constexpr uint32_t kIncomplete = 996;
inline constexpr uint32_t kPending = 997;
inline constexpr uint32_t kDeviceNotConnected = 1167;
inline constexpr uint32_t kNotSignedIn = 1245;
inline constexpr uint32_t kFailed = 1627;

inline constexpr uint32_t kUserCount = 4;
inline constexpr uint32_t kSignedOut = 0, kSignedInLocally = 1, kSignedInOnline = 2;

// Notification ids.
inline constexpr uint32_t kNotifySystemUi = 9;
inline constexpr uint32_t kNotifySigninChanged = 10;
inline constexpr uint32_t kNotifyStorageChanged = 11;
inline constexpr uint32_t kNotifyProfileChanged = 14;

struct LocalUser {
  uint32_t signin = kSignedOut;
  std::string name;  // at most 15 bytes reach the game
  uint64_t xuid = 0;
  std::set<uint32_t> privileges;  // the privilege ids the user holds
};

// The PC's player: user 0 signed in locally under a fixed offline id (its
// saves keep their folder from run to run), the other users signed out.
inline constexpr uint64_t kLocalPlayerId = 0xE000000000000001ull;
void SetUpLocalPlayer(std::string name = "Player");

// The user's record; changing one posts a sign-in change notification.
void SetUser(uint32_t index, const LocalUser& user);
LocalUser User(uint32_t index);
// A signed-in user's name replaced in place (no notification: the game asks
// again when told to); false for a user that is signed out.
bool SetUserName(uint32_t index, std::string name);

// The profiles kept on this PC that the sign-in panel offers, in order
// (none unless set). The panel signs the first fitting ones into signed-out
// users: only online-enabled ones with flags bit 1, and locally with flags
// bit 0. A profile already signed in is not offered again.
inline constexpr uint32_t kSigninLocalOnly = 1, kSigninOnlineOnly = 2;
void SetLocalProfiles(std::vector<LocalUser> profiles);
std::vector<LocalUser> LocalProfiles();

// The notification queue, oldest first.
void PostNotification(uint32_t id, uint32_t parameter);
size_t PendingNotifications();

// What leaving for another title does before the calling thread ends there
// (as the console's call never returns), on that thread with its registers
// and guest memory; none set: the call returns.
void SetTitleLauncher(std::function<void(rex::PPCContext&, uint8_t*)> leave);
// Forgets users, notifications, requests and the listener (tests start afresh).
void Reset();


// The listener handle XamNotifyCreateListener answers; never 0.
inline constexpr uint32_t kListenerHandle = 0xF0000010;

// Asynchronous requests: a completion record (28 bytes: +0 result, 997
// while running; +4 second result; +24 extended error) turns to its result
// after the set number of frames. A frame ends each time the game has
// drained the notification queue, or when a test says so.
void SetCompletionFrames(uint32_t frames);
void StartRequest(uint8_t* base, uint32_t record, uint32_t result, uint32_t second = 0, uint32_t extended = 0);
void EndFrame(uint8_t* base);
// A wait for a running request: the system finishes it now. False when the
// record has no running request.
bool FinishRequest(uint8_t* base, uint32_t record);
size_t RunningRequests();

// Content: one folder per user and content below the content root (the
// player's data folder unless set). A content or file name is one plain
// part of at most 41 bytes: no '/', '\', "..", control characters or
// empty name; any other name is refused, never cut.
void SetContentRoot(const std::filesystem::path& root);
// What a content file's writes are reported as to the player (rex/save_report.h).
inline constexpr const char* kSavedGameName = "saved game";
std::filesystem::path ContentRoot();
bool ValidContentName(std::string_view name);
std::optional<std::filesystem::path> ContentFolder(uint64_t xuid, std::string_view content);
// A whole file written through a temporary file and a rename, so a crash
// never leaves a half-written file; false on a refused name or a failed write.
bool WriteContentFile(uint64_t xuid, std::string_view content, std::string_view file,
                      const std::vector<uint8_t>& bytes);
// The file's bytes when it exists and holds exactly `expected` bytes (any
// size when 0); nothing otherwise.
std::optional<std::vector<uint8_t>> ReadContentFile(uint64_t xuid, std::string_view content,
                                                    std::string_view file, size_t expected = 0);
std::vector<std::string> ListContents(uint64_t xuid);
bool DeleteContent(uint64_t xuid, std::string_view content);

// Profile settings: a toml file per user in the content root ("profile" of
// the user's folder), setting ids as keys ("0x10040021" = value). Byte
// blocks are kept as arrays of bytes and read back at most `kProfileBlockLimit`.
inline constexpr uint32_t kProfileBlockLimit = 1000;
struct ProfileSetting {
  uint32_t id = 0;
  bool present = false;
  uint64_t integer = 0;  // types 1 and 2
  double real = 0;       // types 3 and 5
  std::vector<uint8_t> bytes;  // type 6
};
inline uint32_t SettingType(uint32_t id) { return id >> 28; }
std::optional<ProfileSetting> ReadProfileSetting(uint64_t xuid, uint32_t id);
bool WriteProfileSetting(uint64_t xuid, const ProfileSetting& setting);
// The profile file's text parsed into its settings; a text that does not
// parse holds none.
std::vector<ProfileSetting> ParseProfile(std::string_view text);

}  // namespace tb::user_services

// (area mask, most notifications) -> a listener handle
TB_DECLARE_GUEST(__imp__XamNotifyCreateListener, 0)
// (listener, id filter or 0, address of the id word, address of the
// parameter word) -> 1 when a notification was taken, 0 when none is left.
TB_DECLARE_GUEST(__imp__XNotifyGetNext, 0)
// (user) -> 0 signed out, 1 locally, 2 online.
// (launch path, flags): the game leaves for another title. The port has no
// other title to start: it runs the launcher the app set (the settings
// saved) and ends the calling thread, the game's, as the console's call
// does not return; it never runs the path it is handed.
TB_DECLARE_GUEST(__imp__XamLoaderLaunchTitle, 0)
TB_DECLARE_GUEST(__imp__XamUserGetSigninState, 0)
// (user, buffer, size) -> 0 or 1245: the name, narrow, cut to the buffer.
TB_DECLARE_GUEST(__imp__XamUserGetName, 0)
// (user, flags, address of 8 bytes) -> 0 or 1245: the user's online id,
// through the library's wrapper in the image.
TB_DECLARE_GUEST(XamUserGetXUID, 0x8235DC48)
// (user, privilege, address of the result word) -> 0, or 1245 with a 0 result.
TB_DECLARE_GUEST(__imp__XamUserCheckPrivilege, 0)
// (service, message, completion record, block, block size) -> 997 or 87: a
// request to a system service; service 251 message 0xB0006 sets a user's
// context value from a 24-byte block (+0 user, +16 context id, +20 value).
TB_DECLARE_GUEST(__imp__XMsgStartIORequest, 0)

namespace tb::user_services {
inline constexpr uint32_t kContextService = 251;
inline constexpr uint32_t kSetContextMessage = 0xB0006;
// The last value each user's context id was set to.
std::optional<uint32_t> ContextValue(uint32_t user, uint32_t context_id);
}  // namespace tb::user_services
// (title 0, user, count, address of the setting ids, address of the size
// word, result block or 0, completion record or 0) -> 0, 997, 122 (the size
// word then holds the size needed) or 1245.
TB_DECLARE_GUEST(__imp__XamUserReadProfileSettings, 0)
// (user, count, address of the setting records, completion record or 0)
// -> 0, 997 or 1245.
TB_DECLARE_GUEST(__imp__XamUserWriteProfileSettings, 0)
// (service, message, parameter 1, parameter 2) -> 0, or 1627 for a request
// the port does not answer (no accepted invitation is ever waiting). Service
// 252 message 0x58020 makes a friends enumerator from the block at
// parameter 1: +0 user, +4 first index, +8 most friends, +12 address of the
// buffer size word, +16 address of the handle word.
TB_DECLARE_GUEST(__imp__XMsgInProcessCall, 0)
// (completion record, address of the count word or 0, wait) -> the
// record's result, 996 while it runs (a wait finishes it first); the count
// takes its second word.
TB_DECLARE_GUEST(__imp__XGetOverlappedResult, 0)

namespace tb::user_services {
inline constexpr uint32_t kFriendsService = 252;
inline constexpr uint32_t kFriendsEnumeratorMessage = 0x58020;
inline constexpr uint32_t kFriendsEnumeratorHandle = 0xF0000200;  // + user
// A friend record is 196 bytes: +0 the 64-bit online id, +8 the name
// (narrow, 16 bytes), the rest 0.
inline constexpr uint32_t kFriendRecordSize = 196;
struct Friend {
  uint64_t xuid = 0;
  std::string name;
};
// The user's friends list, as the enumerator hands it out.
void SetFriends(uint32_t user, std::vector<Friend> friends);
std::vector<Friend> Friends(uint32_t user);
}  // namespace tb::user_services

namespace tb::user_services {
// The one storage device: the content root.
inline constexpr uint32_t kStorageDevice = 1;
}  // namespace tb::user_services
// (user, content type, flags, bytes wanted, address of the device id word,
// completion record) -> 997: the player's one device is chosen at once.
TB_DECLARE_GUEST(__imp__XamShowDeviceSelectorUI, 0)
// (panes 1, 2 or 4, flags) -> 0, or 87 for other panes: the panel shows and
// closes (system UI notifications) and signs in from the local profiles.
TB_DECLARE_GUEST(__imp__XamShowSigninUI, 0)
// (user, 64-bit user id) -> 0: the port has no gamer-card dialog.
TB_DECLARE_GUEST(__imp__XamShowGamerCardUIForXUID, 0)
// (device, completion record) -> 997; the record ends 0 for the device, 1167 for any other.
TB_DECLARE_GUEST(__imp__XamContentGetDeviceState, 0)

namespace tb::user_services {
// The content descriptor's fields the calls read (308 bytes in all).
inline constexpr uint32_t kDescriptorDevice = 0;
inline constexpr uint32_t kDescriptorType = 4;
inline constexpr uint32_t kDescriptorDisplayName = 8;  // 128 UTF-16 characters
inline constexpr uint32_t kDescriptorFileName = 264;
inline constexpr uint32_t kDescriptorSize = 308;
inline constexpr uint32_t kSavedGameContent = 1;
inline constexpr uint32_t kEnumeratorHandle = 0xF0000100;  // + user
inline constexpr uint32_t kDescriptorFileNameSize = 42;
inline constexpr uint32_t kRootNameLimit = 32;
inline constexpr uint32_t kContentDispositionMask = 0xF;
inline constexpr uint32_t kContentOpenExisting = 3;
// The file a content's picture is kept in.
inline constexpr std::string_view kThumbnailFile = "thumbnail.png";
// The folder of the content opened under `root`, nothing when none is.
std::optional<std::filesystem::path> MountedContentFolder(std::string_view root);
size_t MountedContentCount();
void CloseAllContent();
}  // namespace tb::user_services
// (user, root name, descriptor, flags, 0, 0, completion record or 0) -> 997
// with a record, else the result: flags 3 open an existing content, other
// dispositions create it when missing. One content per root at a time.
TB_DECLARE_GUEST(__imp__XamContentCreateEx, 0)
// (root name, completion record or 0): the root names nothing afterwards.
TB_DECLARE_GUEST(__imp__XamContentClose, 0)
// (user, descriptor, completion record or 0): refused while the content is open.
TB_DECLARE_GUEST(__imp__XamContentDelete, 0)
// (user, descriptor, picture, size, completion record or 0)
TB_DECLARE_GUEST(__imp__XamContentSetThumbnail, 0)
// (user, device or 0 for all, content type, flags, items per batch, address
// of the buffer size word, address of the handle word) -> 0, 87 or 1245.
TB_DECLARE_GUEST(__imp__XamContentCreateEnumerator, 0)
// (handle, flags, buffer, size, address of the count word, completion
// record or 0) -> the first batch of the user's contents (descriptors) or
// friends: 0 at once without a record, else 997 and the count in the
// record's second word; a statistics enumerator's next page (the sessions').
TB_DECLARE_GUEST(__imp__XamEnumerate, 0)
