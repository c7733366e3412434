#pragma once
// The shader compiler library's interface as this program calls it: the
// entry point that creates objects by class and interface id, the compiler
// (one compile call), its result and the blobs it hands back. The library
// itself is not part of the program; it is loaded at run time, and tests
// put objects of their own behind the same interface.
#include <cstddef>
#include <cstdint>

namespace tb::dxc {

using HRESULT = int32_t;
inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kFail = int32_t(0x80004005u);
inline constexpr HRESULT kNoInterface = int32_t(0x80004002u);
inline constexpr HRESULT kOutOfMemory = int32_t(0x8007000Eu);
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  friend bool operator==(const Guid&, const Guid&) = default;
};

inline constexpr Guid kClsidCompiler = {0x73e22d93, 0xe6ce, 0x47f3, {0xb5, 0xbf, 0xf0, 0x66, 0x4f, 0x39, 0xc1, 0xb0}};
inline constexpr Guid kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr Guid kIidCompiler3 = {0x228b4687, 0x5a6a, 0x4730, {0x90, 0x0c, 0x97, 0x02, 0xb2, 0x20, 0x3f, 0x54}};
inline constexpr Guid kIidResult = {0x58346cda, 0xdde7, 0x4497, {0x94, 0x61, 0x6f, 0x87, 0xaf, 0x5e, 0x06, 0x59}};
inline constexpr Guid kIidBlob = {0x8ba5fb08, 0x5195, 0x40e2, {0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02}};
inline constexpr Guid kIidBlobUtf8 = {0x3da636c9, 0xba71, 0x4024, {0xa3, 0x01, 0x30, 0xcb, 0xf1, 0x25, 0x30, 0x5b}};

inline constexpr uint32_t kCodePageUtf8 = 65001;

enum OutputKind : uint32_t { kOutNone = 0, kOutObject = 1, kOutErrors = 2 };

struct IUnknown {
  virtual HRESULT QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

struct IDxcBlob : IUnknown {
  virtual void* GetBufferPointer() = 0;
  virtual size_t GetBufferSize() = 0;
};

struct IDxcBlobEncoding : IDxcBlob {
  virtual HRESULT GetEncoding(int32_t* known, uint32_t* code_page) = 0;
};

struct IDxcBlobUtf16 : IDxcBlobEncoding {
  virtual const wchar_t* GetStringPointer() = 0;
  virtual size_t GetStringLength() = 0;
};

struct IDxcBlobUtf8 : IDxcBlobEncoding {
  virtual const char* GetStringPointer() = 0;
  virtual size_t GetStringLength() = 0;
};

struct IDxcOperationResult : IUnknown {
  virtual HRESULT GetStatus(HRESULT* status) = 0;
  virtual HRESULT GetResult(IDxcBlob** result) = 0;
  virtual HRESULT GetErrorBuffer(IDxcBlobEncoding** errors) = 0;
};

struct IDxcResult : IDxcOperationResult {
  virtual int32_t HasOutput(OutputKind kind) = 0;
  virtual HRESULT GetOutput(OutputKind kind, const Guid& iid, void** object, IDxcBlobUtf16** name) = 0;
  virtual uint32_t GetNumOutputs() = 0;
  virtual OutputKind GetOutputByIndex(uint32_t index) = 0;
  virtual OutputKind PrimaryOutput() = 0;
};

struct IDxcIncludeHandler;

struct DxcBuffer {
  const void* ptr;
  size_t size;
  uint32_t encoding;
};

struct IDxcCompiler3 : IUnknown {
  virtual HRESULT Compile(const DxcBuffer* source, const wchar_t** arguments, uint32_t argument_count,
                          IDxcIncludeHandler* include_handler, const Guid& iid, void** result) = 0;
  virtual HRESULT Disassemble(const DxcBuffer* object, const Guid& iid, void** result) = 0;
};

using CreateInstanceProc = HRESULT (*)(const Guid& clsid, const Guid& iid, void** out);

}  // namespace tb::dxc
