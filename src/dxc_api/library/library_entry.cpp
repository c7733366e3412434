// The compiler library's one exported entry, as the renderer's binding looks
// it up with dlsym. Everything else in the library stays hidden, so its
// objects never clash with the program's own.
#include "dxc_api/library/hlsl_compiler.h"

extern "C" __attribute__((visibility("default"))) tb::dxc::HRESULT DxcCreateInstance(const tb::dxc::Guid& clsid,
                                                                                    const tb::dxc::Guid& iid,
                                                                                    void** out) {
  return tb::dxc::HlslCreateInstance(clsid, iid, out);
}
