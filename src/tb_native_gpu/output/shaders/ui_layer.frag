#version 450
// The vertex colour times the font atlas (white where the UI fills shapes).
layout(set = 0, binding = 0) uniform texture2D font;
layout(set = 0, binding = 1) uniform sampler font_sampler;
layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 tint;
layout(location = 0) out vec4 colour;

void main() { colour = tint * texture(sampler2D(font, font_sampler), uv); }
