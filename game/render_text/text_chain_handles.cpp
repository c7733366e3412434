// The chains' handle words, kept on the host beside guest memory.
#include "render_text/text_chain_handles.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "rex/memory.h"

namespace tb::text_chain {
namespace {

using Key = std::pair<const uint8_t*, uint32_t>;

struct Chains {
  std::mutex lock;
  std::map<Key, std::vector<uint32_t>> handles;
};

Chains& chains() {
  static Chains c;
  return c;
}

}  // namespace

void Start(uint8_t* base, uint32_t object, uint32_t handle) {
  Chains& c = chains();
  std::lock_guard guard(c.lock);
  c.handles[{base, object}].assign(1, handle);
}

void Note(uint8_t* base, uint32_t object, uint32_t handle) {
  Chains& c = chains();
  std::lock_guard guard(c.lock);
  auto found = c.handles.find({base, object});
  if (found == c.handles.end()) return;  // not one of ours: left as it is
  auto& list = found->second;
  if (std::find(list.begin(), list.end(), handle) == list.end()) list.push_back(handle);
}

void End(uint8_t* base, uint32_t object) {
  std::vector<uint32_t> list;
  {
    Chains& c = chains();
    std::lock_guard guard(c.lock);
    auto found = c.handles.find({base, object});
    if (found == c.handles.end()) return;
    list = std::move(found->second);
    c.handles.erase(found);
  }
  // A handle word the caller has since reused for something else is kept.
  for (uint32_t handle : list)
    if (rex::Load32(base, handle) == object) rex::Store32(base, handle, 0);
}

}  // namespace tb::text_chain
