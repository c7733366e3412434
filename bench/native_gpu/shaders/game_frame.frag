// The game-sized frame benchmark's pixel shader: the texture and sampler the
// draw block names (words 0 and 48), times the vertex colour. The draw layout
// as translated shaders see it: the push constants give the byte offsets of
// the draw's blocks in set 4's buffer of the frame's constants; the tables'
// sizes are the layout's specialisation constants.
#version 450
layout(push_constant) uniform Push { uint vs; uint ps; uint block; } pc;
// Sized as the layout's tables are, which the driver's limits may cut.
layout(constant_id = 1) const uint kTextureCount = 128;
layout(constant_id = 2) const uint kSamplerCount = 16;
layout(set = 0, binding = 0) uniform texture2D textures[kTextureCount];
layout(set = 3, binding = 0) uniform sampler samplers[kSamplerCount];
layout(set = 4, binding = 0, std430) readonly buffer Constants { uint w[]; } constants;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 colour;
layout(location = 0) out vec4 result;

void main() {
  const uint block = pc.block / 4;
  const uint texture_slot = constants.w[block];
  const uint sampler_slot = constants.w[block + 48];
  result = colour * texture(sampler2D(textures[texture_slot], samplers[sampler_slot]), uv);
}
