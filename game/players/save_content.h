#pragma once
// The save of a slot: storage devices, the saved-game content holding one
// 512-byte file (settings block, checksum, magic), and the start-up picture
// every save carries.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kSaveMagic = 0x601DE9E0;
inline constexpr uint32_t kSaveDataSize = 512;
inline constexpr uint32_t kSaveCheckedBytes = 228;  // +4..+231
inline constexpr uint32_t kContentRootName = 0x82ED6938;
inline constexpr uint32_t kSaveThumbnail = 0x830884AC;  // address, +4 loaded, +8 size
inline constexpr uint32_t kSavePathFormat = 0x8201B11C;
inline constexpr uint32_t kThumbnailFileName = 0x82ED6A40;  // address of the picture's file name

// The request of one save read, write or delete (392 bytes at PlayerSlot +884).
struct SaveRequest {
  be<uint32_t> user;           // +0
  be<uint32_t> buffer;         // +4, a borrowed work buffer
  be<uint32_t> size;           // +8
  be<uint32_t> event;          // +12
  be<uint32_t> file;           // +16
  uint8_t record[28];          // +20, of the content calls
  uint8_t file_record[20];     // +48
  be<uint32_t> device;         // +68
  uint8_t descriptor[308];     // +72
  be<uint32_t> bytes_read;     // +380
  uint8_t denied;              // +384, content creation answered 5
  uint8_t unused385[3];
  be<uint32_t> step;           // +388: 0 content, 1 file, 2 thumbnail
};
static_assert(offsetof(SaveRequest, record) == 20 && offsetof(SaveRequest, descriptor) == 72);
static_assert(offsetof(SaveRequest, denied) == 384 && sizeof(SaveRequest) == 392);

}  // namespace tb

TB_DECLARE_GUEST_SIGNED(ShowStorageDeviceSelector, 0x821839F0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(QueryStorageDeviceState, 0x82184060, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(PollSlotRequest, 0x821840D8, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(EnumerateSaveContent, 0x82183718, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(FindSaveContent, 0x82184800, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(StartReadSaveContent, 0x82184D90, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(StartOpenSaveContent, 0x82187D38, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST(ReadSaveContent, 0x82187E30)
TB_DECLARE_GUEST_SIGNED(StartWriteSaveContent, 0x82185500, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(StartCreateSaveContent, 0x82187C10, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(WriteSaveContent, 0x82188270, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(DeleteSaveContent, 0x82188108, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(PollDeleteSaveContent, 0x821881F0, uint32_t(uint32_t))
// (slot, address of 232 settings bytes or 0): the settings, and in use when given.
TB_DECLARE_GUEST_SIGNED(SetPlayerSlotSettings, 0x82183860, void(uint32_t, uint32_t))
// (address of a pending/posted byte pair, text id, f1 duration) -> 1 when over.
TB_DECLARE_GUEST(ShowUserNotice, 0x82183A58)
// () -> 1 when the save picture was read at start-up.
TB_DECLARE_GUEST_SIGNED(ReadStartupFile, 0x82188028, uint32_t())
