// The bit stream against a plain copy of the same bytes, the secure
// envelope against the loopback round trip it rides on, and a link's key
// agreement.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "consolelib/net_envelope.h"
#include "consolelib/net_link_keys.h"
#include "net_transport/bit_stream.h"
#include "rex/memory.h"

namespace {

using namespace tb;

constexpr uint32_t kStream = 0x30000000;
constexpr uint32_t kStorage = 0x30001000;
// A message-like mix of field widths: class id, ids, flags, values.
constexpr uint32_t kWidths[] = {8, 7, 1, 1, 13, 32, 5, 16, 3, 21, 8, 2};
// The widths in turn, without a division per field.
uint32_t next_width(uint32_t j) { return j + 1 == std::size(kWidths) ? 0 : j + 1; }

uint8_t* memory() {
  static rex::GuestMemory* m = [] {
    auto* g = new rex::GuestMemory;
    if (!g->Reserve()) std::abort();
    return g;
  }();
  return m->base();
}

void init(uint8_t* base, uint32_t capacity) {
  auto& s = View<BitStream>(base, kStream);
  s.bit_offset = 0;
  s.byte_index = 0;
  s.buffer = kStorage;
  s.capacity = capacity;
}

// One 1024-byte datagram's worth of mixed-width fields written, then read.
void BM_StreamWriteReadDatagram(benchmark::State& state) {
  uint8_t* base = memory();
  uint64_t bits = 0;
  for (auto _ : state) {
    init(base, 1024);
    uint32_t v = 0x9E3779B9u, n = 0;
    for (uint32_t j = 0; bitstream::Write(base, kStream, v, kWidths[j]); j = next_width(j)) {
      v = v * 1664525u + 1013904223u;
      ++n;
    }
    bits = bitstream::BitPosition(View<BitStream>(base, kStream));
    init(base, 1024);
    uint32_t sum = 0;
    for (uint32_t i = 0, j = 0; i < n; ++i, j = next_width(j)) sum += bitstream::Read(base, kStream, kWidths[j]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (bits / 8) * 2));
}
BENCHMARK(BM_StreamWriteReadDatagram);

// The same fields in one pass each way, the record held in host form.
void BM_StreamPassWriteReadDatagram(benchmark::State& state) {
  uint8_t* base = memory();
  uint64_t bits = 0;
  for (auto _ : state) {
    init(base, 1024);
    uint32_t v = 0x9E3779B9u, n = 0;
    {
      bitstream::Writer w(base, kStream);
      for (uint32_t j = 0; w.Put(v, kWidths[j]); j = next_width(j)) {
        v = v * 1664525u + 1013904223u;
        ++n;
      }
      bits = w.Position();
    }
    init(base, 1024);
    uint32_t sum = 0;
    {
      bitstream::Reader r(base, kStream);
      for (uint32_t i = 0, j = 0; i < n; ++i, j = next_width(j)) sum += r.Get(kWidths[j]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (bits / 8) * 2));
}
BENCHMARK(BM_StreamPassWriteReadDatagram);

// The same mix as a message writer has it: each field's width fixed where
// it is written, 70 records of the twelve fields filling 8190 of the 8192 bits.
void BM_StreamPassMessageDatagram(benchmark::State& state) {
  uint8_t* base = memory();
  constexpr uint32_t kRecords = 70;
  uint64_t bits = 0;
  for (auto _ : state) {
    init(base, 1024);
    uint32_t v = 0x9E3779B9u;
    bool fits = true;
    {
      bitstream::Writer w(base, kStream);
      for (uint32_t i = 0; i < kRecords; ++i) {
        fits &= w.Put(v, 8) & w.Put(v >> 1, 7) & w.Put(v >> 2, 1) & w.Put(v >> 3, 1);
        fits &= w.Put(v >> 4, 13) & w.Put(v, 32) & w.Put(v >> 5, 5) & w.Put(v >> 6, 16);
        fits &= w.Put(v >> 7, 3) & w.Put(v >> 8, 21) & w.Put(v >> 9, 8) & w.Put(v >> 10, 2);
        v = v * 1664525u + 1013904223u;
      }
      bits = w.Position();
    }
    if (!fits) state.SkipWithError("refused");
    init(base, 1024);
    uint32_t sum = 0;
    {
      bitstream::Reader r(base, kStream);
      for (uint32_t i = 0; i < kRecords; ++i) {
        sum += r.Get(8) + r.Get(7) + r.Get(1) + r.Get(1) + r.Get(13) + r.Get(32);
        sum += r.Get(5) + r.Get(16) + r.Get(3) + r.Get(21) + r.Get(8) + r.Get(2);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (bits / 8) * 2));
}
BENCHMARK(BM_StreamPassMessageDatagram);

// A 1020-byte run written and read three bits into the stream.
void BM_StreamByteRunDatagram(benchmark::State& state) {
  uint8_t* base = memory();
  constexpr uint32_t kRun = 0x30002000, kBack = 0x30003000, kCount = 1020;
  for (uint32_t i = 0; i < kCount; ++i) base[kRun + i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    init(base, 1024);
    bitstream::Write(base, kStream, 5, 3);
    bitstream::WriteBytes(base, kStream, kRun, kCount);
    init(base, 1024);
    bitstream::Read(base, kStream, 3);
    bitstream::ReadBytes(base, kStream, kBack, kCount);
    benchmark::DoNotOptimize(base[kBack + kCount - 1]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCount * 2));
}
BENCHMARK(BM_StreamByteRunDatagram);

// The floor: the same bytes copied in and out of guest memory.
void BM_MemcpyDatagram(benchmark::State& state) {
  uint8_t* base = memory();
  std::vector<uint8_t> bytes(1024, 0x5A), back(1024);
  for (auto _ : state) {
    std::memcpy(rex::GuestToHost(base, kStorage), bytes.data(), bytes.size());
    std::memcpy(back.data(), rex::GuestToHost(base, kStorage), back.size());
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2048));
}
BENCHMARK(BM_MemcpyDatagram);

const netlib::KeyId kId{1, 2, 3, 4, 5, 6, 7, 8};
const netlib::ExchangeKey kKey{};
const netlib::TagKey kTagKey(kKey);
const netlib::TagKey* lookup(const void*, const netlib::KeyId&) { return &kTagKey; }
netlib::ReplayWindow* window_of(void* w, const netlib::KeyId&) { return static_cast<netlib::ReplayWindow*>(w); }

void BM_EnvelopeSealOpen(benchmark::State& state) {
  const std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)), 0x42);
  netlib::ReplayWindow window;
  uint64_t counter = 0;
  for (auto _ : state) {
    const auto sealed = netlib::SealEnvelope(kId, kTagKey, ++counter, 0x7F000001, 0x7F000002, payload);
    const auto opened = netlib::OpenEnvelope(sealed, 0x7F000001, 0x7F000002, lookup, nullptr, window_of, &window);
    if (opened.verdict != netlib::EnvelopeVerdict::kAccepted) state.SkipWithError("refused");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EnvelopeSealOpen)->Arg(64)->Arg(1024);

// What a link costs once, when its first datagram is sealed or opened: the
// shared secret, the key derivation and the tag key's hash states.
void BM_LinkKeyAgreement(benchmark::State& state) {
  const auto own = netlib::KeyPair::Make(), peer = netlib::KeyPair::Make();
  if (!own || !peer) {
    state.SkipWithError("no key pair");
    return;
  }
  netlib::LinkKey link{};
  for (auto _ : state) {
    if (!own->Agree(peer->public_key(), 0x7F000001, 0x7F000002, kId, kKey, link)) state.SkipWithError("no secret");
    const netlib::TagKey tag(link);
    benchmark::DoNotOptimize(&tag);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LinkKeyAgreement);

// A console's key pair, made once in its lifetime.
void BM_KeyPairMake(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(netlib::KeyPair::Make());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_KeyPairMake);

// What every datagram costs anyway: one loopback sendmsg and recvmsg.
void BM_LoopbackSendReceive(benchmark::State& state) {
  const int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(0x7F000001);
  to.sin_port = 0;
  bind(b, reinterpret_cast<sockaddr*>(&to), sizeof to);
  socklen_t length = sizeof to;
  getsockname(b, reinterpret_cast<sockaddr*>(&to), &length);
  std::vector<uint8_t> payload(static_cast<size_t>(state.range(0)) + netlib::kEnvelopeHeaderSize), in(2048);
  for (auto _ : state) {
    iovec out_vec{payload.data(), payload.size()};
    msghdr out{};
    out.msg_name = &to;
    out.msg_namelen = sizeof to;
    out.msg_iov = &out_vec;
    out.msg_iovlen = 1;
    sendmsg(a, &out, 0);
    iovec in_vec{in.data(), in.size()};
    msghdr got{};
    got.msg_iov = &in_vec;
    got.msg_iovlen = 1;
    benchmark::DoNotOptimize(recvmsg(b, &got, 0));
  }
  close(a);
  close(b);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LoopbackSendReceive)->Arg(64)->Arg(1024);

}  // namespace
