// The game-sized frame benchmark's pixel shader: the texture and sampler of
// fetch slot 0, times the vertex colour. The draw layout as translated
// shaders see it: each draw pushes its sixteen textures and samplers as set
// 0 (bindings 0 and 1), indexed by fetch slot with constants.
#version 450
layout(set = 0, binding = 0) uniform texture2D textures[16];
layout(set = 0, binding = 1) uniform sampler samplers[16];
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 result;

void main() { result = colour * texture(sampler2D(textures[0], samplers[0]), uv); }
