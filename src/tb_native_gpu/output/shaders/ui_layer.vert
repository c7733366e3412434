#version 450
// The UI layer's triangles, laid out in window pixels, into clip space.
layout(push_constant) uniform Constants {
  vec2 scale;
  vec2 offset;
} pc;
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texel;
layout(location = 2) in vec4 colour;
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 tint;

void main() {
  uv = texel;
  tint = colour;
  gl_Position = vec4(position * pc.scale + pc.offset, 0.0, 1.0);
}
