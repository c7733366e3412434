// The game-sized frame benchmark's vertex shader: the draw path's host
// layout (three floats, colour bytes, normalised texture coordinates, a
// half-float normal widened to four words) in, position passed through.
#version 450
layout(location = 0) in vec3 position;
layout(location = 1) in uvec4 normal_bits;
layout(location = 4) in vec2 uv;
layout(location = 8) in vec4 colour;
layout(location = 0) out vec2 out_uv;
layout(location = 1) out vec4 out_colour;

void main() {
  const vec3 normal = uintBitsToFloat(normal_bits.xyz);
  const float light = 0.75 + 0.25 * clamp(normal.z, 0.0, 1.0);
  out_uv = uv;
  out_colour = vec4(colour.rgb * light, colour.a);
  gl_Position = vec4(position, 1.0);
}
