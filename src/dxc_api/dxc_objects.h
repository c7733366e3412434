#pragma once
// Plain objects behind the compiler interface: byte and text blobs and a
// compile result. The structural stand-in compiler and the tests' fakes
// build their answers from these. Each starts with one reference.
#include <atomic>
#include <string>
#include <vector>

#include "dxc_api/dxc_api.h"

namespace tb::dxc {

// The reference count and the interface answer every object here shares;
// an object starts with one reference and deletes itself at the last Release.
template <typename Interface>
class RefCounted : public Interface {
 public:
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }
  virtual ~RefCounted() = default;

 protected:
  HRESULT Answer(bool matches, void** out) {
    if (!out) return kFail;
    if (!matches) {
      *out = nullptr;
      return kNoInterface;
    }
    AddRef();
    *out = this;
    return kOk;
  }

 private:
  std::atomic<uint32_t> references_{1};
};


IDxcBlob* NewBlob(std::vector<uint8_t> bytes);
IDxcBlobUtf8* NewUtf8Blob(std::string text);
// A result with the given status, object bytes (no object output when
// empty) and error text (no error output when empty).
IDxcResult* NewResult(HRESULT status, std::vector<uint8_t> object, std::string errors);

}  // namespace tb::dxc
