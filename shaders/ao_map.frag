#version 330 core
// Ambient occlusion program: how open each texel is to the sky above the height field.
//
// Horizon-based: along eight directions the program finds the steepest rise within the radius
// (four taps a direction, spaced closer near the texel so that narrow cracks are caught) and takes
// 1 - sin(elevation) as that direction's openness; the map is the mean openness. Heights are
// measured against the radius: at strength 1 a rise of the full height range at the radius's
// distance stands at 45°, so a larger radius finds broader cavities without washing them out.
// Flat height and every texel with nothing above it are white; a pit is darker than a ridge.

layout(std140) uniform Slots {
    float uWidth;    // 0: target width, in the units of vPosition
    float uHeight;   // 1: target height
    float uChannel;  // 2: 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    float uSeamless; // 3: 1 wraps the taps across the edges, 0 repeats the edge texel
    float uRadius;   // 4: how far the horizon is sought, in texels of the height image
    float uStrength; // 5: how tall the relief is taken to be; 0 gives white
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

void main() {
    setUp();
    fragColor = vec4(vec3(occlusion(uRadius, uStrength)), 1.0);
}
