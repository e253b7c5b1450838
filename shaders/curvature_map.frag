#version 330 core
// Curvature program: convex edges bright, concave creases dark, flat 0.5 grey.
//
// The texel's height above the mean of rings around it, times the strength, added to 0.5. The
// radius picks the size of the features that count: small for scratches and chips, large for
// broad bulges. Heights are in the height range (0..1), so strength 2 turns a ridge a quarter of
// the range above its surroundings white.

layout(std140) uniform Slots {
    float uWidth;    // 0: target width, in the units of vPosition
    float uHeight;   // 1: target height
    float uChannel;  // 2: 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    float uSeamless; // 3: 1 wraps the taps across the edges, 0 repeats the edge texel
    float uRadius;   // 4: the outer ring, in texels of the height image
    float uStrength; // 5: 0 gives flat grey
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

// Mean height of eight taps on a ring of radius rho, along the eight directions or turned.
float ringMean(float rho, bool turned) {
    float sum = 0.0;
    for (int i = 0; i < 8; ++i)
        sum += heightAt(roundAway((turned ? TURNED[i] : DIRECTIONS[i]) * max(rho, 1.0)));
    return sum * 0.125;
}

// The height above the mean of three rings (a quarter, half and all of the radius), averaged:
// positive on ridges and bumps, negative in creases and pits, zero on flats and even slopes.
// The rings are written out one by one: llvmpipe would otherwise index the direction tables at
// run time, which costs more than the taps.
float bending(float radius) {
    float r = max(radius, 1.0);
    float rings = ringMean(0.25 * r, false) + ringMean(0.5 * r, true) + ringMean(r, false);
    return heightAt(ivec2(0)) - rings / 3.0;
}

void main() {
    setUp();
    float c = clamp(0.5 + uStrength * bending(uRadius), 0.0, 1.0);
    fragColor = vec4(vec3(c + NUDGE), 1.0);
}
