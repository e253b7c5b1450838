#version 330 core
// ORM program: occlusion, roughness and metallic in red, green and blue, as glTF packs them.
//
// Red and green are exactly the ambient occlusion and roughness programs' results for the same
// settings, computed here from the height image in one pass; blue is the constant metallic value.

layout(std140) uniform Slots {
    float uWidth;      // 0: target width, in the units of vPosition
    float uHeight;     // 1: target height
    float uChannel;    // 2: 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    float uSeamless;   // 3: 1 wraps the taps across the edges, 0 repeats the edge texel
    float uAoRadius;   // 4: the ambient occlusion program's radius
    float uAoStrength; // 5: and strength
    float uRadius;     // 6: the roughness program's radius
    float uBase;       // 7: base
    float uRange;      // 8: range
    float uInvert;     // 9: invert
    float uMetallic;   // 10: 0..1, the same everywhere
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

float occlusion(float radius, float strength) {
    float h0 = heightAt(ivec2(0));
    float r = max(radius, 1.0);
    float open = 0.0;
    for (int i = 0; i < 8; ++i) {
        float steepest = 0.0;
        for (int k = 0; k < 4; ++k) {
            // Every other direction takes its taps half a step further in, to fill the gaps.
            float f = (float(k) + 1.0 - 0.5 * float(i & 1)) * 0.25;
            ivec2 o = roundAway(DIRECTIONS[i] * max(r * f * f, 1.0));
            steepest = max(steepest, (heightAt(o) - h0) / length(vec2(o)));
        }
        float t = strength * r * steepest;
        open += 1.0 - t * inversesqrt(1.0 + t * t);
    }
    return open * 0.125;
}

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
    fragColor = vec4(occlusion(uAoRadius, uAoStrength),
                     roughness(uRadius, uBase, uRange, uInvert) + NUDGE, uMetallic + NUDGE, 1.0);
}
