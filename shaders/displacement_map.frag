#version 330 core
// Height program: luminance reshaped by depth, contrast and invert.
//
// In this order: h = luminance; h = h^exponent; h = (h - 0.5) * contrast + 0.5, clamped to 0..1;
// then 1 - h when inverted. The exponent shapes the height before the contrast spreads it, and
// inverting last swaps exactly the peaks and valleys the view showed.

layout(std140) uniform Slots {
    float uWidth;         // 0: target width, in the units of vPosition
    float uHeight;        // 1: target height
    float uDepthExponent; // 2: 1 leaves the height as it is
    float uContrastBoost; // 3: 1 leaves it as it is
    float uInvert;        // 4: 1 inverted, 0 not
    float uKeepAlpha;     // 5: 1 writes the image's alpha, 0 opaque
};
uniform sampler2D uHeightMap;

in vec2 vPosition;
layout(location = 0) out vec4 fragColor;

// The normal program's luminance weights, so both read the same height.
const vec3 LUMINANCE = vec3(0.299, 0.587, 0.114);

void main() {
    ivec2 size = textureSize(uHeightMap, 0);
    vec2 p = vPosition / vec2(uWidth, uHeight);
    p -= floor(p); // a repeated view shows the map again beyond its edges
    ivec2 c = clamp(ivec2(floor(p * vec2(size))), ivec2(0), size - 1);

    vec4 texel = texelFetch(uHeightMap, c, 0);
    float h = clamp(dot(texel.rgb, LUMINANCE), 0.0, 1.0);
    h = pow(h, uDepthExponent);
    h = clamp((h - 0.5) * uContrastBoost + 0.5, 0.0, 1.0);
    if (uInvert > 0.5)
        h = 1.0 - h;
    fragColor = vec4(vec3(h), uKeepAlpha > 0.5 ? texel.a : 1.0);
}
