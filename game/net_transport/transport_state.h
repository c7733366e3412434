#pragma once
// The transport's state: its block of hooks, switches and table words, the
// 64 connection records with their message lists and statistics, and the
// statistics blocks. All of it lives in guest memory; the network start-up
// fills it once.
#include "net_records/net_message.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kStatCounters = 46;
inline constexpr uint32_t kStatHistorySlots = 11;

struct StatsBlock {
  be<uint32_t> first[kStatCounters];
  be<uint32_t> second[kStatCounters];
  be<uint32_t> first_history[kStatCounters * kStatHistorySlots];   // counter x 11 + slot
  be<uint32_t> second_history[kStatCounters * kStatHistorySlots];
};
static_assert(sizeof(StatsBlock) == 4416 && offsetof(StatsBlock, first_history) == 368);

// The console's IPv4 socket address, big-endian like every guest word.
struct GuestSockaddrIn {
  be<uint16_t> family;  // 2
  be<uint16_t> port;
  be<uint32_t> address;
  uint8_t zero[8];
};
static_assert(sizeof(GuestSockaddrIn) == 16);

inline constexpr uint32_t kXnAddrSize = 36;
// A peer id on the wire.
inline constexpr uint32_t kPeerIdWireBits = 7;

struct ConnectionRecord {
  be<uint32_t> in_use;            // +0
  be<uint32_t> opened_locally;    // +4 1 when ConnectionOpen opened it
  be<uint32_t> address_known;     // +8 the secure and IPv4 addresses are known
  be<uint32_t> broadcast;         // +12 1 only for the system-link broadcast record
  GuestSockaddrIn address;        // +16 where the send engine sends
  uint8_t xnaddr[kXnAddrSize];    // +32 the peer's secure address
  MessageList send_queue;         // +68 by queue key
  MessageList resend_list;        // +80 sent, not yet acknowledged, by next send time
  MessageList incoming;           // +92 received this frame
  MessageList received;           // +104 handed to the game
  be<uint32_t> datagram_counter;  // +116 number of the next datagram with reliable messages
  be<uint32_t> sequence_windows;  // +120
  StatsBlock stats;               // +124
};
static_assert(offsetof(ConnectionRecord, xnaddr) == 32 && offsetof(ConnectionRecord, send_queue) == 68);
static_assert(offsetof(ConnectionRecord, received) == 104 && offsetof(ConnectionRecord, stats) == 124);
static_assert(sizeof(ConnectionRecord) == 4540);

// The connection's slot beside its record, the network core's.
struct ConnectionSlot {
  be<uint32_t> peer;
  be<uint32_t> words[4];
  uint8_t close_request;
  char address_text[20];
  uint8_t pad41[3];
};
static_assert(sizeof(ConnectionSlot) == 44);

// The transport block.
struct TransportBlock {
  be<uint32_t> accept_hook;         // +0x00 (connection, stream) -> 0 refuses a new sender
  be<uint32_t> error_hook;          // +0x04 (connection, class id or -1)
  be<uint32_t> after_receive_hook;  // +0x08 () after the lists were merged
  be<uint32_t> value_maker_a;       // +0x0C (value) -> class-0 message: the datagram number
  be<uint32_t> value_maker_b;       // +0x10 (value) -> class-1 message: an acknowledgement
  be<uint32_t> filler_maker;        // +0x14 () -> class-2 message
  be<uint32_t> filler_min_bits;     // +0x18
  be<uint32_t> send_hook;           // +0x1C (connection) before a datagram leaves
  be<uint32_t> seen_hook;           // +0x20 (connection, stream) when a datagram arrives
  be<uint32_t> word_a;              // +0x24
  be<uint32_t> trace;               // +0x28 non-zero: trace lines of the engines
  be<uint32_t> ack_ignore;          // +0x2C non-zero: acknowledgements remove nothing
  be<uint32_t> keep_sequenced;      // +0x30 non-zero: acknowledged sequenced messages stay
  be<uint32_t> callback_a;          // +0x34
  be<uint32_t> callback_b;          // +0x38
  be<uint32_t> callback_c;          // +0x3C
  be<uint32_t> records;             // +0x40 ConnectionRecord array
  be<uint32_t> record_count;        // +0x44 64 as started
  be<uint32_t> slots;               // +0x48 the network core's ConnectionSlot array
  be<uint32_t> slot_size;           // +0x4C 44 as started
  be<uint32_t> stats_enabled;       // +0x50
  be<uint32_t> history_slot;        // +0x54 0..10
  be<uint32_t> history_second;      // +0x58 network time in whole seconds at the last advance
  be<int32_t> receive_connection;   // +0x5C whose datagram the receive engine is reading
  be<uint32_t> class_stat_count;    // +0x60
  be<uint32_t> class_stats;         // +0x64 StatsBlock per class
  be<uint32_t> class_names;         // +0x68 12 bytes per class
  be<uint32_t> factories;           // +0x6C a word per class: the routine that makes one
  be<uint32_t> sequence_widths;     // +0x70 a word per class, 0: not sequenced
  be<uint32_t> broadcast_bytes;     // +0x74 a byte per class: may arrive on the broadcast record
  be<uint32_t> class_count;         // +0x78 94 as started
  be<uint32_t> class_id_width;      // +0x7C 8 as started
  be<uint32_t> class_tables_in_use; // +0x80
  uint8_t deleting;                 // +0x84 1 while an acknowledged sequenced message is destroyed
  uint8_t pad85[3];
  be<uint32_t> alloc;               // +0x88 (size) -> block
  be<uint32_t> alloc_b;             // +0x8C preferred by TransportAlloc when set
  be<uint32_t> free;                // +0x90 (block)
  be<uint32_t> free_b;              // +0x94
};
static_assert(offsetof(TransportBlock, records) == 0x40 && offsetof(TransportBlock, alloc) == 0x88);
static_assert(sizeof(TransportBlock) == 0x98);

inline constexpr uint32_t kTransportBlock = 0x830CADF0;
inline constexpr uint32_t kGlobalStats = 0x830C8CA8;
inline constexpr uint32_t kDatagramSocket = 0x82F04CA8;   // the VDP socket, -1 while closed
inline constexpr uint32_t kBroadcastSocket = 0x82F04CAC;  // -1 while closed
inline constexpr uint32_t kListeningWord = 0x830CA5E8;    // new senders are taken only while set
inline constexpr uint32_t kInvalidSocket = 0xFFFFFFFF;

inline constexpr uint32_t kConnectionRecordSize = sizeof(ConnectionRecord);
inline constexpr uint32_t kClassNameSize = 12;
inline constexpr uint16_t kDatagramPort = 1000;
inline constexpr uint16_t kBroadcastPort = 1001;

// Statistics counters the transport base counts itself.
inline constexpr uint32_t kStatDatagramsReceived = 19;  // read from the connection's sender
inline constexpr uint32_t kStatRecordOpened = 29;
inline constexpr uint32_t kStatRecordClosed = 30;
// Counted for each acknowledged reliable message: the sends it took (with 1
// in the second column).
inline constexpr uint32_t kStatSendsPerAck = 44;

// The sums of counter k over the last `seconds` completed seconds of a
// block's history (0 reads the last one; at most the ten the history holds
// beside the current one), wrapping as the guest's words do.
struct StatSums {
  uint32_t first = 0, second = 0;
};
StatSums StatHistorySums(uint8_t* base, const StatsBlock& block, uint32_t k, uint32_t seconds);

inline TransportBlock& Transport(uint8_t* base) { return View<TransportBlock>(base, kTransportBlock); }
inline uint32_t ConnectionAddress(uint8_t* base, int32_t index) {
  return Transport(base).records + static_cast<uint32_t>(index) * kConnectionRecordSize;
}
inline ConnectionRecord& Connection(uint8_t* base, int32_t index) {
  return View<ConnectionRecord>(base, ConnectionAddress(base, index));
}
// A connection index from outside the transport (the wire, a peer record)
// names a record only when it lies in the table.
inline bool ConnectionIndexValid(uint8_t* base, int32_t index) {
  const TransportBlock& t = Transport(base);
  return t.records != 0 && index >= 0 && static_cast<uint32_t>(index) < t.record_count;
}

// The VDP socket's three calls (socket, non-blocking, bind to port 1000),
// shared by OpenDatagramSocket and ConnectionOpen.
void OpenVdpSocket(PPCContext& ctx, uint8_t* base);

}  // namespace tb

// Set-up, called once by the network start-up.
// (record count, slot size): records, slots and statistics.
TB_DECLARE_GUEST_SIGNED(TransportInit, 0x823B6FA8, void(uint32_t, uint32_t))
// (): every statistics block cleared, history at slot 0, statistics on.
TB_DECLARE_GUEST_SIGNED(TransportStatsReset, 0x823B6F40, void())
// (): the global, every connection's and every class's statistics cleared.
TB_DECLARE_GUEST_SIGNED(NetStatsResetAll, 0x823B6EC8, void())  // also known as NetStatsClearAll
// (class count, class-id width): the per-class tables, cleared.
TB_DECLARE_GUEST_SIGNED(MessageTableInit, 0x823B7448, void(uint32_t, uint32_t))
// (class count): a statistics block and a 12-byte name per class.
TB_DECLARE_GUEST_SIGNED(ClassStatTablesInit, 0x823B3F78, void(uint32_t))
// (class id, factory, sequence width, broadcast byte); no range check.
TB_DECLARE_GUEST_SIGNED(MessageClassSet, 0x823B74E0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (class id) -> 1 when its sequence width is above 0.
TB_DECLARE_GUEST_SIGNED(ClassIsSequenced, 0x823B7A08, uint32_t(uint32_t))
// (class id, text): at most 11 characters; ids past the count are ignored.
TB_DECLARE_GUEST_SIGNED(MessageClassSetName, 0x823B4010, void(int32_t, uint32_t))
// (class id) -> the address of its 12-byte name.
TB_DECLARE_GUEST_SIGNED(MessageClassName, 0x823B4088, uint32_t(uint32_t))
// (size) -> block from the second allocate routine when set, else the first.
TB_DECLARE_GUEST(TransportAlloc, 0x823B7F20)
// (block): to the free routine.
TB_DECLARE_GUEST_SIGNED(TransportFree, 0x823B7F10, void(uint32_t))

// Setters of the transport block: each stores its argument.
TB_DECLARE_GUEST_SIGNED(TransportAcceptHookSet, 0x823B38D8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportErrorHookSet, 0x823B38E8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportAfterReceiveHookSet, 0x823B38F8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportValueMakerSetA, 0x823B3908, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportValueMakerSetB, 0x823B3918, void(uint32_t))
// (maker, minimum bits).
TB_DECLARE_GUEST_SIGNED(TransportFillerMakerSet, 0x823B3928, void(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportSendHookSet, 0x823B3940, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportSeenHookSet, 0x823B3950, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportWordSetA, 0x823B44E8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportWordSetB, 0x823B4528, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportWordSetC, 0x823B4538, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportWordSetD, 0x823B4548, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportCallbackSetA, 0x823B44F8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportCallbackSetB, 0x823B4508, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportCallbackSetC, 0x823B4518, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportAllocSet, 0x823B7EC0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportFreeSet, 0x823B7ED0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportAllocSetB, 0x823B7EE0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(TransportFreeSetB, 0x823B7EF0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(NetStatsEnableSet, 0x823B3ED8, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ReceiveConnectionSet, 0x823B3EE8, void(uint32_t))
// -> the connection whose datagram the receive engine is reading.
TB_DECLARE_GUEST_SIGNED(ReceiveConnectionGet, 0x823B3EF8, int32_t())
// (byte).
TB_DECLARE_GUEST_SIGNED(TransportDeletingSet, 0x823B7E18, void(uint32_t))

// Sockets.
// (): the console's network library and sockets started; not listening.
TB_DECLARE_GUEST_SIGNED(NetSocketsStartup, 0x823B3750, void())
// (): the shared VDP socket on port 1000 unless open; listening.
TB_DECLARE_GUEST_SIGNED(OpenDatagramSocket, 0x823B3960, void())
// () -> the broadcast record's index, made on first use, or -1.
TB_DECLARE_GUEST_SIGNED(OpenBroadcastSocket, 0x823B4778, int32_t())

// Connection records; an index given by the game is trusted.
TB_DECLARE_GUEST_SIGNED(ConnectionCount, 0x823B3828, uint32_t())
// (i) -> connection slots + i x slot size.
TB_DECLARE_GUEST_SIGNED(ConnectionSlotAddr, 0x823B3838, uint32_t(uint32_t))
// (connection) -> its peer record (the word in its slot), or 0.
TB_DECLARE_GUEST_SIGNED(SlotPeerGet, 0x82151C08, uint32_t(uint32_t))
// (i) -> the record's secure address when in use, else 0.
TB_DECLARE_GUEST_SIGNED(ConnectionXnAddrGet, 0x823B38B0, uint64_t(int32_t))  // also known as ConnectionRecordGet
// (i, address of an IPv4 address): the addresses stored when the library
// knows the secure address.
TB_DECLARE_GUEST_SIGNED(ConnectionAddressSet, 0x823B3A30, void(int32_t, uint32_t))  // also known as TransportBind
// () -> the first record in use with its broadcast word set, or -1.
TB_DECLARE_GUEST_SIGNED(FirstActiveConnection, 0x823B3AC0, int32_t())
// (i) -> the in-use word.
TB_DECLARE_GUEST_SIGNED(ConnectionInUseGet, 0x823B3B18, uint32_t(int32_t))
// (i) -> 1 when in use and its address is known.
TB_DECLARE_GUEST_SIGNED(ConnectionIsActive, 0x823B3B30, uint32_t(int32_t))
// (secure address) -> lowest record in use that holds it, or -1.
TB_DECLARE_GUEST_SIGNED(ConnectionFindByXnAddr, 0x823B3C08, int32_t(uint32_t))  // also known as ConnectionFindByAddress
// (i): messages destroyed, window table freed, record free again.
TB_DECLARE_GUEST_SIGNED(ConnectionClose, 0x823B4960, void(int32_t))  // also known as ConnectionRelease
// () -> index of a newly opened record, or -1 when all are in use.
TB_DECLARE_GUEST_SIGNED(ConnectionOpen, 0, int32_t())
// (address of an IPv4 address) -> the record of that peer, opened when new, or -1.
TB_DECLARE_GUEST_SIGNED(ConnectionOpenForInAddr, 0, int32_t(uint32_t))
// (i) -> 1 when the address is known and the library reports it connected / lost.
TB_DECLARE_GUEST_SIGNED(ConnectionIsConnected, 0, uint32_t(int32_t))
TB_DECLARE_GUEST_SIGNED(ConnectionIsLost, 0, uint32_t(int32_t))
// (i) -> address of the record's IPv4 address when in use, else 0.
TB_DECLARE_GUEST_SIGNED(ConnectionInAddrGet, 0, uint64_t(int32_t))
// (i, address of an IPv4 address): the destination, port 1000.
TB_DECLARE_GUEST_SIGNED(ConnectionInAddrSet, 0, void(int32_t, uint32_t))
// (i) -> the send queue header; the resend list header.
TB_DECLARE_GUEST_SIGNED(ConnectionSendQueueGet, 0x823B3EA8, uint32_t(int32_t))  // also known as ConnectionRecordAddr
TB_DECLARE_GUEST_SIGNED(ConnectionResendListGet, 0, uint32_t(int32_t))
// (iterator {connection, current}) -> the first message of the send queue,
// else of the resend list; QueueIterNext walks on through both.
TB_DECLARE_GUEST_SIGNED(ConnectionQueueIterBegin, 0x823B3E30, uint32_t(uint32_t))  // also known as ConnectionRecordOfPeer
TB_DECLARE_GUEST_SIGNED(QueueIterNext, 0x823B3E60, uint32_t(uint32_t))  // also known as ConnectionLookup
// (iterator): current := the first message of the connection's received list;
// current := its next.
TB_DECLARE_GUEST_SIGNED(ReceivedListIterBegin, 0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(ReceivedListIterNext, 0, void(uint32_t))
// (iterator) -> the current message, unlinked from the received list; the
// iterator moves on.
TB_DECLARE_GUEST_SIGNED(ReceivedListUnlink, 0x823B3D98, uint32_t(uint32_t))
// (i): its statistics cleared.
TB_DECLARE_GUEST_SIGNED(ConnectionStatsClear, 0x823B3F60, void(int32_t))
// (address of an index): the first record in use, or the count.
TB_DECLARE_GUEST_SIGNED(ConnectionIndexFirst, 0x8215F2A8, void(uint32_t))
// (address of an index): the next record in use after it, or the count.
TB_DECLARE_GUEST_SIGNED(ConnectionIndexNext, 0x8215F318, void(uint32_t))

// Message lists.
// (destination, source): every message moved to the destination's end.
TB_DECLARE_GUEST_SIGNED(ListAppendAll, 0x823B36C8, void(uint32_t, uint32_t))
// (i, message): stamped and put in the connection's send queue by key.
TB_DECLARE_GUEST_SIGNED(NetMessageQueueAt, 0, void(int32_t, uint32_t))
// (list, message): by next send time, after equal ones.
TB_DECLARE_GUEST_SIGNED(ResendListInsert, 0, void(uint32_t, uint32_t))
// (): every incoming list onto its received list, then the after-receive hook.
TB_DECLARE_GUEST_SIGNED(ReceivedListsMerge, 0x823B3CF8, void())  // also known as ReceiveQueuesMerge

// Receiving and sending, once a frame.
// (): the receive engine over both sockets, then the lists merged.
TB_DECLARE_GUEST_SIGNED(ReceivePump, 0x823B70C8, void())
// (): every waiting datagram of both sockets, for at most 100 ms.
TB_DECLARE_GUEST_SIGNED(ReceiveDriver, 0x823B6DD0, void())
// (socket, connection or -1) -> 1 when a datagram was taken, 0 when none waited.
TB_DECLARE_GUEST(NetReceiveEngine, 0x823B5E88)
// (): the statistics history, then every active connection's datagrams.
TB_DECLARE_GUEST_SIGNED(SendPump, 0x823B70F0, void())
TB_DECLARE_GUEST_SIGNED(NetSendAll, 0x823B5E20, void())  // also known as SendDriver
// (connection): every due datagram of the connection.
TB_DECLARE_GUEST(NetSendEngine, 0x823B4CB8)

// Statistics.
// (i, counter, first, second) on the connection and the totals.
TB_DECLARE_GUEST(NetStatAdd, 0x823B41E8)
TB_DECLARE_GUEST(NetStatCount, 0x823B42A0)
// (class id, counter, first, second) on the class's block only.
TB_DECLARE_GUEST(ExtraStatAdd, 0x823B42A8)  // also known as ClassStatAdd
TB_DECLARE_GUEST(ExtraStatCount, 0x823B4330)  // also known as ClassStatCount
// (i, counter, value): the largest value kept.
TB_DECLARE_GUEST_SIGNED(NetStatMax, 0, void(uint32_t, uint32_t, int32_t))
// (): the history moves one slot when the network second changed.
TB_DECLARE_GUEST_SIGNED(NetStatsTick, 0x823B40A8, void())
// (block, counter, seconds) -> f1 the mean over the completed seconds.
TB_DECLARE_GUEST_SIGNED(StatsHistoryAverage, 0, double(uint32_t, uint32_t, uint32_t))
// (i, counter, seconds) -> f1 the same over a connection's block.
TB_DECLARE_GUEST_SIGNED(ConnectionStatsRead, 0, double(uint32_t, uint32_t, uint32_t))
// (block).
TB_DECLARE_GUEST_SIGNED(StatsBlockClear, 0x823B3F08, void(uint32_t))  // also known as NetStatsBlockClear
TB_DECLARE_GUEST_SIGNED(GlobalStatsClear, 0, void())

// The same routines under the names the transport's other callers use.
namespace tb::slots {
inline ::rex::GuestFunctionSlot& MessageHandlerSet = MessageClassSet;
inline ::rex::GuestFunctionSlot& ClassSequenced = ClassIsSequenced;
inline ::rex::GuestFunctionSlot& ClassStatNameSet = MessageClassSetName;
inline ::rex::GuestFunctionSlot& ClassStatNameAddr = MessageClassName;
inline ::rex::GuestFunctionSlot& DatagramDoneCallbackSet = TransportErrorHookSet;
inline ::rex::GuestFunctionSlot& AckBuildCallbackSet = TransportValueMakerSetB;
inline ::rex::GuestFunctionSlot& PaddingCallbackSet = TransportFillerMakerSet;
inline ::rex::GuestFunctionSlot& CurrentConnectionSet = ReceiveConnectionSet;
inline ::rex::GuestFunctionSlot& CurrentConnectionGet = ReceiveConnectionGet;
inline ::rex::GuestFunctionSlot& ConnectionInUse = ConnectionInUseGet;
inline ::rex::GuestFunctionSlot& QueueAppendAll = ListAppendAll;
inline ::rex::GuestFunctionSlot& QueueIterRemove = ReceivedListUnlink;
inline ::rex::GuestFunctionSlot& FirstConnectionInUse = ConnectionIndexFirst;
}  // namespace tb::slots
