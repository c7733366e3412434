/*
 * Builds the heap objects a compile hands back: a result that keeps the object bytes and message
 * text, and blobs made from them on request. Each request for an output makes a new blob with its
 * own copy, so a blob stays valid after the result is released. An empty vector or string stands
 * for an absent output. The New functions return an object holding one reference, which the caller
 * must release.
 */
#include "dxc_api/dxc_objects.h"

#include <new>

namespace tb::dxc {
namespace {

class Blob final : public RefCounted<IDxcBlob> {
 public:
  explicit Blob(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  HRESULT QueryInterface(const Guid& iid, void** out) override {
    return Answer(iid == kIidUnknown || iid == kIidBlob, out);
  }
  void* GetBufferPointer() override { return bytes_.data(); }
  size_t GetBufferSize() override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

class Utf8Blob final : public RefCounted<IDxcBlobUtf8> {
 public:
  explicit Utf8Blob(std::string text) : text_(std::move(text)) {}
  HRESULT QueryInterface(const Guid& iid, void** out) override {
    return Answer(iid == kIidUnknown || iid == kIidBlob || iid == kIidBlobUtf8, out);
  }
  void* GetBufferPointer() override { return text_.data(); }
  // Counts the terminating null, unlike GetStringLength: "ok" gives 3 here and 2 there.
  size_t GetBufferSize() override { return text_.size() + 1; }
  HRESULT GetEncoding(int32_t* known, uint32_t* code_page) override {
    if (known) *known = 1;
    if (code_page) *code_page = kCodePageUtf8;
    return kOk;
  }
  const char* GetStringPointer() override { return text_.c_str(); }
  size_t GetStringLength() override { return text_.size(); }

 private:
  std::string text_;
};

class Result final : public RefCounted<IDxcResult> {
 public:
  Result(HRESULT status, std::vector<uint8_t> object, std::string errors)
      : status_(status), object_(std::move(object)), errors_(std::move(errors)) {}
  HRESULT QueryInterface(const Guid& iid, void** out) override {
    return Answer(iid == kIidUnknown || iid == kIidResult, out);
  }
  HRESULT GetStatus(HRESULT* status) override {
    if (!status) return kFail;
    *status = status_;
    return kOk;
  }
  // An absent object still answers kOk with a null pointer, so callers must test the pointer as
  // well as the status.
  HRESULT GetResult(IDxcBlob** result) override {
    if (!result) return kFail;
    *result = object_.empty() ? nullptr : NewBlob(object_);
    return kOk;
  }
  HRESULT GetErrorBuffer(IDxcBlobEncoding** errors) override {
    if (!errors) return kFail;
    *errors = errors_.empty() ? nullptr : NewUtf8Blob(errors_);
    return kOk;
  }
  int32_t HasOutput(OutputKind kind) override {
    return (kind == kOutObject && !object_.empty()) || (kind == kOutErrors && !errors_.empty());
  }
  // Here an absent output is a failure, unlike in GetResult and GetErrorBuffer.
  HRESULT GetOutput(OutputKind kind, const Guid& iid, void** object, IDxcBlobUtf16** name) override {
    if (name) *name = nullptr;
    if (!object) return kFail;
    *object = nullptr;
    IUnknown* made = nullptr;
    if (kind == kOutObject && !object_.empty())
      made = NewBlob(object_);
    else if (kind == kOutErrors && !errors_.empty())
      made = NewUtf8Blob(errors_);
    if (!made) return kFail;
    const HRESULT hr = made->QueryInterface(iid, object);
    // The blob starts with one reference and a matching query adds a second, so this leaves the
    // caller's. On a mismatch the count drops from 1 to 0 and the blob is deleted.
    made->Release();
    return hr;
  }
  uint32_t GetNumOutputs() override { return HasOutput(kOutObject) + HasOutput(kOutErrors); }
  // With both outputs present, index 0 is the object and 1 the errors; with errors alone, they
  // move up to index 0.
  OutputKind GetOutputByIndex(uint32_t index) override {
    if (index == 0 && HasOutput(kOutObject)) return kOutObject;
    if (index < GetNumOutputs()) return kOutErrors;
    return kOutNone;
  }
  OutputKind PrimaryOutput() override { return kOutObject; }

 private:
  HRESULT status_;
  std::vector<uint8_t> object_;
  std::string errors_;
};

}  // namespace

IDxcBlob* NewBlob(std::vector<uint8_t> bytes) { return new (std::nothrow) Blob(std::move(bytes)); }
IDxcBlobUtf8* NewUtf8Blob(std::string text) { return new (std::nothrow) Utf8Blob(std::move(text)); }
IDxcResult* NewResult(HRESULT status, std::vector<uint8_t> object, std::string errors) {
  return new (std::nothrow) Result(status, std::move(object), std::move(errors));
}

}  // namespace tb::dxc
