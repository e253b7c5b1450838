#version 330 core
// Normal program: Sobel gradients → RGB surface normals.
//
// Gradients are taken per texel of the height image, in height units (0..1), with the binomial
// Sobel family divided by 8, 128 and 2048 so that a linear ramp gives the same gradient at 3×3,
// 5×5 and 7×7: the strength means the same at every size and the larger kernels only smooth.
// Each output pixel reads the texel under it (no half-texel shift), so a full-size render is
// texel-exact and a mirrored input gives a mirrored output. y points up the image.

layout(std140) uniform Slots {
    float uWidth;       // 0: target width, in the units of vPosition
    float uHeight;      // 1: target height
    float uStrength;    // 2: bump strength
    float uRedSign;     // 3: +1, or -1 to flip X
    float uGreenSign;   // 4: +1 OpenGL (Y+), -1 DirectX (Y-)
    float uChannel;     // 5: 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    float uFilterScale; // 6: 1 → 3×3, 2 → 5×5, 3 → 7×7
    float uSeamless;    // 7: 1 wraps the neighbours across the edges, 0 repeats the edge texel
};
uniform sampler2D uHeightMap;

in vec2 vPosition;
layout(location = 0) out vec4 fragColor;

ivec2 gSize;
bool gWrap;
vec4 gPick;

// Luminance uses the same weights as photo prep, so a colour image reads the same height here
// as the grey image photo prep would make of it.
const vec4 LUMINANCE = vec4(0.299, 0.587, 0.114, 0.0);

int edge(int i, int n) {
    if (gWrap)
        return i - n * int(floor(float(i) / float(n)));
    return clamp(i, 0, n - 1);
}

float heightAt(int x, int y) {
    return dot(texelFetch(uHeightMap, ivec2(x, y), 0), gPick);
}

// Each returns (d/dx, d/dy) with y up; S smooths across, D differentiates along.
vec2 sobel3(ivec2 c) {
    const float S[3] = float[3](1.0, 2.0, 1.0);
    const float D[3] = float[3](-1.0, 0.0, 1.0);
    vec2 g = vec2(0.0);
    for (int j = 0; j < 3; ++j) {
        int y = edge(c.y + j - 1, gSize.y);
        for (int i = 0; i < 3; ++i) {
            float h = heightAt(edge(c.x + i - 1, gSize.x), y);
            g += h * vec2(D[i] * S[j], -S[i] * D[j]);
        }
    }
    return g / 8.0;
}

vec2 sobel5(ivec2 c) {
    const float S[5] = float[5](1.0, 4.0, 6.0, 4.0, 1.0);
    const float D[5] = float[5](-1.0, -2.0, 0.0, 2.0, 1.0);
    vec2 g = vec2(0.0);
    for (int j = 0; j < 5; ++j) {
        int y = edge(c.y + j - 2, gSize.y);
        for (int i = 0; i < 5; ++i) {
            float h = heightAt(edge(c.x + i - 2, gSize.x), y);
            g += h * vec2(D[i] * S[j], -S[i] * D[j]);
        }
    }
    return g / 128.0;
}

vec2 sobel7(ivec2 c) {
    const float S[7] = float[7](1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0);
    const float D[7] = float[7](-1.0, -4.0, -5.0, 0.0, 5.0, 4.0, 1.0);
    vec2 g = vec2(0.0);
    for (int j = 0; j < 7; ++j) {
        int y = edge(c.y + j - 3, gSize.y);
        for (int i = 0; i < 7; ++i) {
            float h = heightAt(edge(c.x + i - 3, gSize.x), y);
            g += h * vec2(D[i] * S[j], -S[i] * D[j]);
        }
    }
    return g / 2048.0;
}

void main() {
    gSize = textureSize(uHeightMap, 0);
    gWrap = uSeamless > 0.5;
    int channel = int(uChannel + 0.5);
    gPick = channel == 1   ? vec4(1.0, 0.0, 0.0, 0.0)
            : channel == 2 ? vec4(0.0, 1.0, 0.0, 0.0)
            : channel == 3 ? vec4(0.0, 0.0, 1.0, 0.0)
            : channel == 4 ? vec4(0.0, 0.0, 0.0, 1.0)
                           : LUMINANCE;

    vec2 p = vPosition / vec2(uWidth, uHeight);
    ivec2 c = clamp(ivec2(floor(p * vec2(gSize))), ivec2(0), gSize - 1);

    vec2 g;
    if (uFilterScale > 2.5)
        g = sobel7(c);
    else if (uFilterScale > 1.5)
        g = sobel5(c);
    else
        g = sobel3(c);

    vec3 n = normalize(vec3(-uStrength * g, 1.0));
    n.xy *= vec2(uRedSign, uGreenSign);
    // A zero component encodes to exactly half, a rounding tie that drivers break either way; a
    // nudge far below one 16-bit step makes flat come out as (128, 128, 255) everywhere.
    fragColor = vec4(n * 0.5 + (0.5 + 1.0 / 262144.0), 1.0);
}
