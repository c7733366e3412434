// Query records and their hit arrays, and the query mode with its options.
#include "scene/query_internal.h"

namespace tb::scene::q {

using namespace qmath;

// Collects the triangles a query hits into an array owned by its record, and holds the settings
// queries run under. InitQueryRecord empties a record, after which each added result fills the
// next slot until the capacity is reached. The guest entry point only unpacks its arguments and
// calls the native function of the same name. Mode and options are global words, apart from the
// records.
bool AddQueryResult(uint8_t* base, uint32_t record, const F3& c0, const F3& c1, const F3& c2,
                    const uint32_t attrs[3], const F3* normal, uint32_t owner, uint32_t frame,
                    uint32_t surface, uint32_t index) {
  auto& r = View<ModelQueryRecord>(base, record);
  const uint32_t count = r.hit_count;
  // Unsigned: a count at or past the capacity leaves no room.
  if (count >= r.capacity) return false;
  const uint32_t hit = r.hits + kQueryHitSize * count;
  // Follows the winding of the corners: (0, 0, 0), (1, 0, 0), (0, 1, 0) give edges (1, 0, 0) and
  // (-1, 1, 0), and so the normal (0, 0, 1).
  const F3 face = Normalise(Cross(Sub(c1, c0), Sub(c2, c1)));
  Store3(base, hit + 64, c0);
  Store3(base, hit + 76, c1);
  Store3(base, hit + 88, c2);
  Store3(base, hit + 112, face);
  // The face normal stands in when no normal is given or the given one has no length.
  F3 surface_normal = face;
  if (normal != nullptr) {
    const float l = LengthSquared(*normal);
    if (l > Zero(base)) {
      // Compares the squared length with 1, so a normal that is already close to unit length is
      // stored unchanged.
      surface_normal = std::fabs(l - One(base)) < ImageFloat(base, kImageHitNormalTolerance)
                           ? *normal
                           : Normalise(*normal);
    }
  }
  Store3(base, hit + 124, surface_normal);
  // The hit starts with a copy of the 16 words at frame, so it does not depend on that memory
  // later.
  for (uint32_t i = 0; i < 64; i += 4) Store32(base, hit + i, Load32(base, frame + i));
  auto& h = View<QueryHit>(base, hit);
  h.surface = surface;
  h.owner = owner;
  h.index = index;
  for (uint32_t k = 0; k < 3; ++k) h.attrs[k] = attrs[k];
  // Counted last, once the slot is filled; a refused hit leaves the record as it was.
  r.hit_count = count + 1;
  return true;
}

}  // namespace tb::scene::q

using namespace tb;
using namespace tb::scene;
using qmath::F3;
using qmath::Load3;
using qmath::ReturnInt;

TB_GUEST_FUNCTION(AddQueryResult) {
  const uint32_t attrs_at = ctx.r7.u32, normal_at = ctx.r8.u32;
  const uint32_t attrs[3] = {Load32(base, attrs_at), Load32(base, attrs_at + 4),
                             Load32(base, attrs_at + 8)};
  // A null address is not read and becomes a null pointer, which selects the face normal.
  const F3 normal = normal_at ? Load3(base, normal_at) : F3{};
  ReturnInt(ctx, q::AddQueryResult(base, ctx.r3.u32, Load3(base, ctx.r4.u32), Load3(base, ctx.r5.u32),
                                   Load3(base, ctx.r6.u32), attrs, normal_at ? &normal : nullptr,
                                   ctx.r9.u32, ctx.r10.u32, StackArgument(base, ctx, 9),
                                   StackArgument(base, ctx, 10)));
}

// Leaves the hit array's address and its capacity alone; they must be set separately before
// results are added.
TB_GUEST_SIGNED_FUNCTION(InitQueryRecord, uint32_t record_address) {
  auto& record = View<ModelQueryRecord>(base, record_address);
  record.nearest = ImageFloat(base, kConstAD8);
  record.hit_count = 0;
  record.word32 = 0;
  record.min_time = ImageFloat(base, kImageLowLimit);
}

TB_GUEST_SIGNED_FUNCTION(StoreWordsAt28And20, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  Store32(base, arg1 + 28, arg2);
  Store32(base, arg1 + 20, arg3);
}

TB_GUEST_SIGNED_FUNCTION(StoreWordAt16, uint32_t arg1, uint32_t arg2) { Store32(base, arg1 + 16, arg2); }

TB_GUEST_SIGNED_FUNCTION(SetQueryOptionA, uint32_t arg1) { Store32(base, kQueryOptionA, arg1); }
TB_GUEST_SIGNED_FUNCTION(SetQueryOptionB, uint32_t arg1) { Store32(base, kQueryOptionB, arg1); }
TB_GUEST_SIGNED_FUNCTION(SetQueryOptionC, uint32_t arg1) { Store32(base, kQueryOptionC, arg1); }
TB_GUEST_SIGNED_FUNCTION(SetQueryOptionD, uint32_t arg1) { Store32(base, kQueryOptionD, arg1); }

// Mode 3 is stored as mode 2 with all four options on, while plain mode 2 turns on only B and D.
// Any other mode is stored as given with the options off. All four are overwritten each time, so
// single options must be set after the mode.
TB_GUEST_SIGNED_FUNCTION(SetQueryMode, uint32_t mode) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
  if (mode == 2) {
    b = d = 1;
  } else if (mode == 3) {
    a = b = c = d = 1;
    mode = 2;
  }
  Store32(base, kKdQuery + offsetof(KdQueryState, mode), mode);
  Store32(base, kQueryOptionA, a);
  Store32(base, kQueryOptionB, b);
  Store32(base, kQueryOptionC, c);
  Store32(base, kQueryOptionD, d);
}
