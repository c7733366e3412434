#pragma once
// The bench for tests of translated code: fresh guest memory per test, the
// image constants the code reads, a guest stack, calls with arguments in
// registers, and recording doubles in the call seam.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tb_pch.h"

namespace tb::test {

// The slots a test doubles or records in one loop, whatever their signatures.
using SlotList = std::initializer_list<rex::GuestFunctionSlot*>;

// One recorded call of a double: the argument registers as they were.
struct RecordedCall {
  uint64_t r[8];  // r3..r10
  double f[4];    // f1..f4
};

// Recorded calls as a test reads them by index: an entry that was never
// recorded fails the test that asks for it and reads as a zero entry, where
// a plain vector would read past its end and could stop the whole program.
template <typename T>
class Recorded : public std::vector<T> {
 public:
  Recorded() = default;
  Recorded(std::vector<T> entries) : std::vector<T>(std::move(entries)) {}
  const T& operator[](size_t i) const& { return Entry(*this, i); }
  T& operator[](size_t i) & { return Entry(*this, i); }
  // A list that is about to go gives its entries as copies, so a reference
  // kept from `Calls(...)[0]` cannot outlive the list it points into.
  T operator[](size_t i) && { return Entry(*this, i); }
  const T& at(size_t i) const& { return std::vector<T>::at(i); }
  T& at(size_t i) & { return std::vector<T>::at(i); }
  T at(size_t i) && { return std::vector<T>::at(i); }
  const T& back() const& { return (*this)[this->size() - 1]; }
  T back() && { return (*this)[this->size() - 1]; }

 private:
  template <typename List>
  static auto& Entry(List& list, size_t i) {
    using Base = std::conditional_t<std::is_const_v<List>, const std::vector<T>, std::vector<T>>;
    if (i < list.size()) return static_cast<Base&>(list)[i];
    ADD_FAILURE() << "recorded entry " << i << " read, but " << list.size() << " were recorded";
    static T none;
    none = T{};
    return static_cast<std::conditional_t<std::is_const_v<List>, const T&, T&>>(none);
  }
};

// Calls seen by one double. It stays valid for the whole test.
struct CallRecorder {
  Recorded<RecordedCall> calls;
  size_t count() const { return calls.size(); }
  const RecordedCall& last() const { return calls.back(); }
};

struct CallResult {
  bool stopped = false;  // the call reached a function that is not built
  uint64_t r3 = 0;
  double f1 = 0;
  uint32_t u32() const { return static_cast<uint32_t>(r3); }
  int32_t s32() const { return static_cast<int32_t>(r3); }
  float f32() const { return static_cast<float>(f1); }
};

// A double's body: sees the registers and may set the results.
using DoubleBody = std::function<void(PPCContext&, uint8_t*)>;

class GuestBench : public ::testing::Test {
 protected:
  static constexpr uint32_t kStackBase = 0x7FF00000;
  static constexpr uint32_t kStackSize = 0x40000;
  // Each call finds this many bytes below its stack pointer filled with
  // this byte.
  static constexpr uint32_t kStaleStackBytes = 0x2000;
  static constexpr uint8_t kStaleStackByte = 0xA0;

  void SetUp() override;
  void TearDown() override;

  // Registers r3.. and f1.. set from the lists, the stack pointer on the
  // bench's guest stack, then the call through the seam.
  CallResult Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint64_t> ints = {},
                  std::initializer_list<double> floats = {});
  CallResult Call(uint32_t guest_address, std::initializer_list<uint64_t> ints = {},
                  std::initializer_list<double> floats = {});

  // Puts a double in place of a function (by slot, name or guest address);
  // every call is recorded and then handed to `body` when given.
  CallRecorder& Double(rex::GuestFunctionSlot& slot, DoubleBody body = {});
  CallRecorder& Double(const std::string& name, DoubleBody body = {});
  CallRecorder& Double(uint32_t guest_address, DoubleBody body = {});
  // A double that answers a fixed r3.
  CallRecorder& DoubleReturning(rex::GuestFunctionSlot& slot, uint64_t r3);

  // Builds the function table of every built function and fills this
  // memory's indirect-call table, as the runtime does before guest code runs.
  void InstallFunctionTable();

  uint8_t* base() const { return memory_.base(); }
  PPCContext& ctx() { return ctx_; }

  void WriteU8(uint32_t a, uint8_t v) { rex::Store8(base(), a, v); }
  void WriteU16(uint32_t a, uint16_t v) { rex::Store16(base(), a, v); }
  void WriteU32(uint32_t a, uint32_t v) { rex::Store32(base(), a, v); }
  void WriteF32(uint32_t a, float v) { rex::StoreF32(base(), a, v); }
  void WriteF64(uint32_t a, double v) { rex::StoreF64(base(), a, v); }
  void WriteString(uint32_t a, const std::string& s) {
    rex::WriteBytes(base(), a, s.c_str(), s.size() + 1);
  }
  uint8_t ReadU8(uint32_t a) const { return rex::Load8(base(), a); }
  uint16_t ReadU16(uint32_t a) const { return rex::Load16(base(), a); }
  uint32_t ReadU32(uint32_t a) const { return rex::Load32(base(), a); }
  float ReadF32(uint32_t a) const { return rex::LoadF32(base(), a); }
  std::string ReadString(uint32_t a) const {
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), a)));
  }
  // A text of 16-bit units as the text objects read it: units below 256 as
  // their bytes, others as '?'.
  std::string ReadWideString(uint32_t a) const {
    std::string s;
    for (uint16_t u; s.size() < 4096 && (u = ReadU16(a + 2 * static_cast<uint32_t>(s.size()))) != 0;)
      s.push_back(u < 256 ? static_cast<char>(u) : '?');
    return s;
  }

 private:
  rex::GuestMemory memory_;
  PPCContext ctx_{};
  std::vector<std::unique_ptr<CallRecorder>> recorders_;
  std::vector<rex::GuestFunctionPair> table_;
};

// Captures the lines of every logger while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  // Every captured line, as "level|logger|message".
  std::vector<std::string> lines() const;
  bool Contains(const std::string& fragment) const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace tb::test
