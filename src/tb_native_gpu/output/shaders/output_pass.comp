#version 450
// The output pass: turns a finished frame into the picture that is shown.
// Black boot cover, FXAA, the game's gamma ramp, 10-bit quantisation, the
// front end's desk backdrop behind keyed pixels and the colour grade. The
// push constants are OutputConstants (output_constants.h), field for field.
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform texture2D src;
layout(set = 0, binding = 1) uniform texture2D picture;
layout(set = 0, binding = 2) uniform texture2D ramp;
layout(set = 0, binding = 3) uniform sampler image_sampler;
layout(set = 0, binding = 4, rgb10_a2) uniform writeonly image2D dst;

layout(push_constant) uniform Constants {
  uint width, height;
  float uv_scale_x, uv_scale_y, uv_offset_x, uv_offset_y;
  float key_r, key_g, key_b, key_tolerance;
  uint layout_4x3;
  uint mode;
  float brightness, contrast, saturation, vibrance, temperature, gamma_;
  float tint_r, tint_g, tint_b, tint_strength;
} pc;

// The flags a pipeline may see: each mode gets a pipeline of its own with
// this set to the mode, so the work of the flags it lacks is compiled out (a
// CPU driver runs both sides of a branch under a mask).
layout(constant_id = 0) const uint kModes = 0xFFFFFFFFu;
uint mode_flags() { return pc.mode & kModes; }

const uint kBackdrop = 1u, kBootCover = 2u, kGrade = 4u, kGammaRamp = 8u, kFxaa = 16u, kFxaaExtreme = 32u;

vec3 read_src(vec2 uv) { return textureLod(sampler2D(src, image_sampler), uv, 0.0).rgb; }
vec3 fetch_src(ivec2 at) {
  return texelFetch(sampler2D(src, image_sampler), clamp(at, ivec2(0), ivec2(pc.width, pc.height) - 1), 0).rgb;
}
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

vec3 fxaa(vec2 pixel, bool extreme) {
  float threshold = extreme ? 0.063 : 0.166;
  float minimum = extreme ? 0.0312 : 0.0833;
  float span = extreme ? 12.0 : 8.0;
  vec2 texel = 1.0 / vec2(pc.width, pc.height);
  vec2 uv = (pixel + 0.5) * texel;
  // The neighbours sit on texel centres: plain fetches, clamped to the edge
  // as the sampler would, cost far less than filtered reads.
  ivec2 at = ivec2(pixel);
  vec3 centre = fetch_src(at);
  float m = luma(centre);
  float nw = luma(fetch_src(at + ivec2(-1, -1)));
  float ne = luma(fetch_src(at + ivec2(1, -1)));
  float sw = luma(fetch_src(at + ivec2(-1, 1)));
  float se = luma(fetch_src(at + ivec2(1, 1)));
  float lo = min(m, min(min(nw, ne), min(sw, se)));
  float hi = max(m, max(max(nw, ne), max(sw, se)));
  if (hi - lo < max(minimum, hi * threshold)) return centre;
  vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
  float reduce = max((nw + ne + sw + se) * 0.25 * 0.125, 1.0 / 128.0);
  dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-span), vec2(span)) * texel;
  vec3 a = 0.5 * (read_src(uv + dir * (1.0 / 3.0 - 0.5)) + read_src(uv + dir * (2.0 / 3.0 - 0.5)));
  vec3 b = a * 0.5 + 0.25 * (read_src(uv - dir * 0.5) + read_src(uv + dir * 0.5));
  float lb = luma(b);
  return (lb < lo || lb > hi) ? a : b;
}

float rounded_box(vec2 p, vec2 lo, vec2 hi, float r) {
  vec2 centre = (lo + hi) * 0.5;
  vec2 half_size = (hi - lo) * 0.5 - r;
  vec2 q = abs(p - centre) - half_size;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// The front end is laid out in 1280 x 720 units.
vec3 backdrop(vec3 c, vec2 pixel) {
  const float cover_left = 28.0, cover_top = 22.0, spine_end = 148.0, board_top = 28.0, board_right = 1065.0;
  const float chamfer = 1016.0, folder_bottom = 100000.0, radius = 22.0, far_away = 100000.0;
  const vec2 shadow_shift = vec2(5.0, 7.0);
  const float shadow_reach = 22.0, shadow_strength = 0.55;
  vec2 size = vec2(pc.width, pc.height);
  vec2 pos = (pixel + 0.5) / size;
  vec2 p = pos * vec2(1280.0, 720.0);
  if (pc.layout_4x3 == 1u) p.x = 160.0 + p.x * 0.75;
  float px_per_unit = size.y / 720.0;

  bool key = c.g <= pc.key_tolerance && abs(c.r - c.b) <= pc.key_tolerance && pc.key_r <= c.r && c.r <= pc.key_b;
  float hi = max(c.r, max(c.g, c.b)), lo = min(c.r, min(c.g, c.b));
  bool clip = hi > 0.25 && hi - lo < 0.08;
  bool crosshair = c.r > 0.6 && c.g < 0.3 * c.r && c.b < 0.3 * c.r;
  bool in_clip_area = (p.x > 320.0 && p.x < 370.0) || (p.x > 744.0 && p.x < 794.0);
  bool keep_clip = in_clip_area && clip && p.y < 40.0;

  bool left_zone = p.x < spine_end;
  float edge;
  if (left_zone) {
    edge = rounded_box(p, vec2(cover_left, cover_top), vec2(far_away, folder_bottom), radius);
  } else {
    edge = rounded_box(p, vec2(-far_away), vec2(board_right, folder_bottom), radius);
    edge = max(edge, (p.x - p.y - chamfer) * 0.7071);
  }
  bool soft_edge = !crosshair && !keep_clip && edge * px_per_unit > -2.5;
  bool top_left = p.x > spine_end && p.x < 232.0;
  float top_edge = top_left ? 27.5 : board_top;
  bool top_cut = !left_zone && p.y < top_edge && !crosshair && !keep_clip;
  if (!key && !top_cut && !soft_edge) return c;

  vec2 q = p - shadow_shift;
  float dist = min(rounded_box(q, vec2(cover_left, cover_top), vec2(232.0, folder_bottom), radius),
                   rounded_box(q, vec2(150.0, board_top), vec2(board_right, folder_bottom), radius));
  float shadow = 1.0 - shadow_strength * (1.0 - smoothstep(0.0, shadow_reach, dist)) *
                           (1.0 - smoothstep(704.0, 719.0, p.y));
  float alpha = 1.0;
  vec3 base = c;
  if (!key) {
    if (top_cut) {
      alpha = (top_left && p.y < 20.0) ? 1.0 : smoothstep(0.11, 0.16, dot(c, vec3(0.3, 0.59, 0.11)));
    } else {
      alpha = clamp(edge * px_per_unit + 0.5, 0.0, 1.0);
      float rim = clamp(1.0 + edge * px_per_unit * 0.5, 0.0, 1.0);
      base = c * (1.0 - 0.3 * rim);
    }
  }
  vec2 uv = pos * vec2(pc.uv_scale_x, pc.uv_scale_y) + vec2(pc.uv_offset_x, pc.uv_offset_y);
  vec3 desk = textureLod(sampler2D(picture, image_sampler), uv, 0.0).rgb * shadow;
  return mix(base, desk, alpha);
}

vec3 grade(vec3 c) {
  c.r += pc.temperature * 0.10;
  c.b -= pc.temperature * 0.10;
  c += pc.brightness;
  c = (c - 0.5) * pc.contrast + 0.5;
  c = mix(c, c * vec3(pc.tint_r, pc.tint_g, pc.tint_b), pc.tint_strength);
  float l = dot(max(c, 0.0), vec3(0.2126, 0.7152, 0.0722));
  c = mix(vec3(l), c, pc.saturation);
  float mx = max(c.r, max(c.g, c.b)), mn = min(c.r, min(c.g, c.b));
  c = mix(vec3(l), c, 1.0 + pc.vibrance * (1.0 - clamp(mx - mn, 0.0, 1.0)));
  c = pow(max(c, vec3(0.0001)), vec3(1.0 / pc.gamma_));
  return clamp(c, 0.0, 1.0);
}

void main() {
  uvec2 id = gl_GlobalInvocationID.xy;
  if (id.x >= pc.width || id.y >= pc.height) return;
  ivec2 at = ivec2(id);
  uint mode = mode_flags();
  if ((mode & kBootCover) != 0u) {
    imageStore(dst, at, vec4(0.0, 0.0, 0.0, 1.0));
    return;
  }
  vec2 pixel = vec2(id);
  vec3 c;
  if ((mode & (kFxaa | kFxaaExtreme)) != 0u) {
    c = fxaa(pixel, (mode & kFxaaExtreme) != 0u);
  } else {
    c = texelFetch(sampler2D(src, image_sampler), at, 0).rgb;
  }
  if ((mode & kGammaRamp) != 0u) {
    ivec3 i = ivec3(floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5));
    c = vec3(texelFetch(sampler2D(ramp, image_sampler), ivec2(i.r, 0), 0).r,
             texelFetch(sampler2D(ramp, image_sampler), ivec2(i.g, 0), 0).g,
             texelFetch(sampler2D(ramp, image_sampler), ivec2(i.b, 0), 0).b);
  }
  // The keying works on 10-bit values.
  c = floor(c * 1023.0 + 0.5) / 1023.0;
  if ((mode & kBackdrop) != 0u) c = backdrop(c, pixel);
  if ((mode & kGrade) != 0u) c = grade(c);
  imageStore(dst, at, vec4(c, 1.0));
}
