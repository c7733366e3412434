// The game-sized frame benchmark's pixel shader: the texture and sampler the
// draw block names (words 0 and 48), times the vertex colour.
#version 450
#extension GL_EXT_buffer_reference : require
layout(buffer_reference, std430, buffer_reference_align = 4) readonly buffer Words { uint w[]; };
layout(push_constant) uniform Push { Words vs; Words ps; Words block; } pc;
layout(set = 0, binding = 0) uniform texture2D textures[128];
layout(set = 3, binding = 0) uniform sampler samplers[16];
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 result;

void main() {
  const uint texture_slot = pc.block.w[0];
  const uint sampler_slot = pc.block.w[48];
  result = colour * texture(sampler2D(textures[texture_slot], samplers[sampler_slot]), uv);
}
