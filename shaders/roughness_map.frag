#version 330 core
// Roughness program: an estimate of roughness from the height detail.
//
// Busy height (much local spread within the radius) reads as rough, calm height as smooth: the
// base value is the roughness of a featureless area, and the detail moves it by up to the range,
// up, or down when inverted (for surfaces whose worn, detailed parts are the polished ones). With
// photo prep on, the height is the photo's local contrast, so a photo's busy parts read as rough.
// It is a starting point that an artist tunes, not a measurement.

layout(std140) uniform Slots {
    float uWidth;    // 0: target width, in the units of vPosition
    float uHeight;   // 1: target height
    float uChannel;  // 2: 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    float uSeamless; // 3: 1 wraps the taps across the edges, 0 repeats the edge texel
    float uRadius;   // 4: the outer ring of the detail, in texels of the height image
    float uBase;     // 5: roughness of a featureless area, 0..1
    float uRange;    // 6: how far full detail moves it
    float uInvert;   // 7: 1 detail makes it smoother, 0 rougher
};
uniform sampler2D uHeightMap;

in vec2 vPosition;
layout(location = 0) out vec4 fragColor;

ivec2 gSize;
vec2 gInverseSize;
ivec2 gCentre;
bool gWrap;
vec4 gPick;

// The normal program's luminance weights, so every map reads the same height.
const vec4 LUMINANCE = vec4(0.299, 0.587, 0.114, 0.0);
const float DIAGONAL = 0.70710678;
const vec2 DIRECTIONS[8] =
    vec2[8](vec2(1.0, 0.0), vec2(DIAGONAL, DIAGONAL), vec2(0.0, 1.0), vec2(-DIAGONAL, DIAGONAL),
            vec2(-1.0, 0.0), vec2(-DIAGONAL, -DIAGONAL), vec2(0.0, -1.0), vec2(DIAGONAL, -DIAGONAL));

// The same eight directions turned by 22.5°, for rings that fill the gaps of their neighbours.
const vec2 TURNED[8] =
    vec2[8](vec2(0.92387953, 0.38268343), vec2(0.38268343, 0.92387953),
            vec2(-0.38268343, 0.92387953), vec2(-0.92387953, 0.38268343),
            vec2(-0.92387953, -0.38268343), vec2(-0.38268343, -0.92387953),
            vec2(0.38268343, -0.92387953), vec2(0.92387953, -0.38268343));

void setUp() {
    gSize = textureSize(uHeightMap, 0);
    gInverseSize = 1.0 / vec2(gSize);
    gWrap = uSeamless > 0.5;
    int channel = int(uChannel + 0.5);
    gPick = channel == 1   ? vec4(1.0, 0.0, 0.0, 0.0)
            : channel == 2 ? vec4(0.0, 1.0, 0.0, 0.0)
            : channel == 3 ? vec4(0.0, 0.0, 1.0, 0.0)
            : channel == 4 ? vec4(0.0, 0.0, 0.0, 1.0)
                           : LUMINANCE;
    vec2 p = vPosition / vec2(uWidth, uHeight);
    gCentre = clamp(ivec2(floor(p * vec2(gSize))), ivec2(0), gSize - 1);
}

// Wrapping multiplies by the reciprocal of the size instead of dividing: the half texel keeps
// floor() off the exact multiples, where rounding could go either way.
float heightAt(ivec2 offset) {
    ivec2 q = gCentre + offset;
    ivec2 t = gWrap ? q - gSize * ivec2(floor((vec2(q) + 0.5) * gInverseSize))
                    : clamp(q, ivec2(0), gSize - 1);
    return dot(texelFetch(uHeightMap, t, 0), gPick);
}

// Halves away from zero on both sides, so a mirrored input meets mirrored taps.
ivec2 roundAway(vec2 v) {
    return ivec2(sign(v) * floor(abs(v) + 0.5));
}

// A value of exactly one half (flat curvature, a 0.5 base) is a rounding tie that drivers break
// either way; a nudge far below one 16-bit step makes it come out as 128 everywhere.
const float NUDGE = 1.0 / 262144.0;

// Sums of the differences from h0 over eight taps on a ring of radius rho, and of their squares.
vec2 ringSpread(float h0, float rho, bool turned) {
    vec2 sums = vec2(0.0);
    for (int i = 0; i < 8; ++i) {
        float d = heightAt(roundAway((turned ? TURNED[i] : DIRECTIONS[i]) * max(rho, 1.0))) - h0;
        sums += vec2(d, d * d);
    }
    return sums;
}

// Local spread of the height: the standard deviation over the texel and two rings (half and all
// of the radius), the sums taken relative to the texel itself to keep float precision. A spread
// of an eighth of the height range counts as full detail.
float detail(float radius) {
    float h0 = heightAt(ivec2(0));
    float r = max(radius, 1.0);
    vec2 sums = ringSpread(h0, 0.5 * r, true) + ringSpread(h0, r, false);
    float mean = sums.x / 17.0;
    return clamp(8.0 * sqrt(max(sums.y / 17.0 - mean * mean, 0.0)), 0.0, 1.0);
}

// Base roughness moved by the detail: up, or down when inverted.
float roughness(float radius, float base, float range, float invert) {
    float moved = base + (invert > 0.5 ? -range : range) * detail(radius);
    return clamp(moved, 0.0, 1.0);
}

void main() {
    setUp();
    fragColor = vec4(vec3(roughness(uRadius, uBase, uRange, uInvert) + NUDGE), 1.0);
}
