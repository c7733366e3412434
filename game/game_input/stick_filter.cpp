// The stick filter. The float fields are worked in double precision and
// rounded to single where the game stores them; f32() marks each rounding
// the game makes.
#include "game_input/stick_filter.h"

#include <climits>
#include <cstdlib>

#include "image_constants.h"
#include "game_input/upper_calls.h"

namespace {

using namespace tb;

constexpr int32_t kRawTop = 32767;
constexpr int32_t kRawBottom = -32768;
// Steps of the finest class are below this; the middle class below the next.
constexpr int32_t kFineSteps = 450;
constexpr int32_t kMiddleSteps = 550;
// How far from the middle both axes may lie for a sample to count as rest.
constexpr int32_t kFineRestWindow = 7000;
constexpr int32_t kMiddleRestWindow = 11000;
constexpr int32_t kCoarseRestWindow = 15000;
// Past this many rest samples the average runs over this many.
constexpr int32_t kRestCountLimit = 3600;

double f32(double v) { return RoundSingle(v); }

// floor() into a word as the guest's conversion saturates it.
int32_t floor_word(double v) {
  v = std::floor(v);
  if (std::isnan(v) || v < -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

struct Constants {
  double neutral, rounding, top, bottom, rest_scale;
};

void reset_record(StickFilterRecord& rec, float neutral) {
  for (unsigned a = 0; a < 2; ++a) {
    rec.centre[a] = neutral;
    rec.dead_band[a] = neutral;
    rec.fine_dead_band[a] = neutral;
    rec.finest_step[a] = kRawTop;
    rec.rest_sum[a] = 0;
    rec.rest_count[a] = 0;
  }
  rec.previous_valid = 0;
  rec.learning = 1;
}

bool is_extreme(int32_t s) { return s == kRawTop || s == kRawBottom; }

// One axis: finest step, class, centre learning, then dead band and
// stretch of its float copy v.
double filter_axis(StickFilterRecord& rec, unsigned a, int32_t s, int32_t o, double v,
                   const Constants& k) {
  const int32_t m0 = rec.finest_step[a];
  if (rec.previous_valid != 0) {
    const int32_t previous = rec.previous[a];
    const int64_t d = std::abs(int64_t{s} - previous);
    if (d != 0 && !is_extreme(s) && !is_extreme(previous) && d < m0)
      rec.finest_step[a] = static_cast<int32_t>(d);
  }
  const int32_t m = rec.finest_step[a];

  int32_t window;
  bool class_changed;
  if (m < kFineSteps) {
    window = kFineRestWindow;
    rec.dead_band[a] = rec.fine_dead_band[a].get();
    class_changed = m0 >= kFineSteps;
  } else if (m < kMiddleSteps) {
    window = kMiddleRestWindow;
    class_changed = m0 >= kMiddleSteps;
  } else {
    window = kCoarseRestWindow;
    class_changed = false;
  }
  // A finer stick rests closer to its centre: the average starts again from
  // its current value so the wider window's samples weigh little.
  if (class_changed && rec.rest_count[a] != 0) {
    const double average = f32(double(rec.rest_sum[a]) / double(rec.rest_count[a]));
    rec.rest_sum[a] = floor_word(average + k.rounding);
    rec.rest_count[a] = 1;
  }

  if (rec.learning != 0 && s >= -window && s <= window && o >= -window && o <= window) {
    rec.rest_count[a] += 1;
    rec.rest_sum[a] += s;
    if (rec.rest_count[a] >= kRestCountLimit) {
      const double average = f32(double(rec.rest_sum[a]) / double(rec.rest_count[a]));
      rec.rest_sum[a] = floor_word(average * k.rest_scale + k.rounding);
      rec.rest_count[a] = kRestCountLimit;
    }
    // Integers go to single precision directly: g++ 12 can drop the rounding
    // of (float)(double)int.
    const double sum = static_cast<float>(rec.rest_sum[a].get());
    const double count = static_cast<float>(rec.rest_count[a].get());
    rec.centre[a] = static_cast<float>(sum / count);
  }

  const double c = rec.centre[a];
  const double b = rec.dead_band[a];
  if (v > c - b && v < c + b) {
    v = k.neutral;
  } else if (v >= c + b) {
    v = v - (c + b);
  } else {
    v = v - (c - b);
  }
  double reach = c > k.neutral ? k.top - c : k.top + c;
  reach = reach - b;
  v = f32(v / reach) * k.top;
  if (v < k.bottom) v = k.bottom;
  if (v > k.top) v = k.top;
  return v;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(StickFilter, uint32_t r, uint32_t x_address, uint32_t y_address) {
  auto& rec = View<StickFilterRecord>(base, StickFilterRecordAddress(r));
  const Constants k{ImageFloat(base, kConstA80), ImageFloat(base, kImageHalf),
                    ImageFloat(base, kConstA88), ImageFloat(base, kStickRangeBottom),
                    ImageFloat(base, kConstA90)};

  rec.dead_band[0] = static_cast<float>(k.neutral);
  rec.dead_band[1] = static_cast<float>(k.neutral);

  if (InputCallsUp().is_pad_connected.Call(ctx, base, r < 4 ? r : r - 4) == 0) {
    Store32(base, x_address, 0);
    Store32(base, y_address, 0);
    reset_record(rec, static_cast<float>(k.neutral));
    return;
  }

  const int32_t sx = static_cast<int32_t>(Load32(base, x_address));
  const int32_t sy = static_cast<int32_t>(Load32(base, y_address));
  double vx = filter_axis(rec, 0, sx, sy, sx, k);
  double vy = filter_axis(rec, 1, sy, sx, sy, k);

  // Keep the pair inside the full-range circle, in its direction.
  const double len = std::sqrt(f32(std::fma(vy, vy, f32(vx * vx))));
  if (len > k.top) {
    const double shrink = f32(k.top / len);
    vx *= shrink;
    vy *= shrink;
  }

  Store32(base, x_address, static_cast<uint32_t>(floor_word(vx + k.rounding)));
  Store32(base, y_address, static_cast<uint32_t>(floor_word(vy + k.rounding)));
  rec.previous[0] = sx;
  rec.previous[1] = sy;
  rec.previous_valid = 1;
}

TB_GUEST_SIGNED_FUNCTION(StickFilterLeft, uint32_t pad, uint32_t x_address, uint32_t y_address) {
  slots::StickFilter.Call(ctx, base, pad, x_address, y_address);
}

TB_GUEST_SIGNED_FUNCTION(StickFilterRight, uint32_t pad, uint32_t x_address, uint32_t y_address) {
  slots::StickFilter.Call(ctx, base, pad + 4, x_address, y_address);
}
