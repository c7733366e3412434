#version 450
// The frame's picture, filtered to the size it is shown at; opaque, as the
// screen shows it whatever the scene's alpha.
layout(set = 0, binding = 0) uniform texture2D picture;
layout(set = 0, binding = 1) uniform sampler picture_sampler;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() { colour = vec4(texture(sampler2D(picture, picture_sampler), uv).rgb, 1.0); }
