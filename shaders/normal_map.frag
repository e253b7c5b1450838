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

// The binomial Sobel kernels, each padded to 7 taps: smoothing weights C(2r, k) and derivative
// weights C(2r-1, k-1) - C(2r-1, k). A ramp of slope g sums to 8g, 128g and 2048g.
const float S3[7] = float[7](0.0, 0.0, 1.0, 2.0, 1.0, 0.0, 0.0);
const float D3[7] = float[7](0.0, 0.0, -1.0, 0.0, 1.0, 0.0, 0.0);
const float S5[7] = float[7](0.0, 1.0, 4.0, 6.0, 4.0, 1.0, 0.0);
const float D5[7] = float[7](0.0, -1.0, -2.0, 0.0, 2.0, 1.0, 0.0);
const float S7[7] = float[7](1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0);
const float D7[7] = float[7](-1.0, -4.0, -5.0, 0.0, 5.0, 4.0, 1.0);

// (d/dx, d/dy) with y up. Every size runs the same fully unrolled 7×7 pass with the chosen
// kernel's weights: llvmpipe runs both sides of a branch, so three branches would cost more than
// one pass, and dynamic loops cost more still.
vec2 sobel(ivec2 c, int r) {
    float five = r == 2 ? 1.0 : 0.0;
    float seven = r == 3 ? 1.0 : 0.0;
    float norm = r == 3 ? 2048.0 : (r == 2 ? 128.0 : 8.0);
    vec2 g = vec2(0.0);
    for (int j = 0; j < 7; ++j) {
        float sj = mix(mix(S3[j], S5[j], five), S7[j], seven);
        float dj = mix(mix(D3[j], D5[j], five), D7[j], seven);
        int y = edge(c.y + j - 3, gSize.y);
        vec2 row = vec2(0.0); // (derivative along the row, smoothing along the row)
        for (int i = 0; i < 7; ++i) {
            float si = mix(mix(S3[i], S5[i], five), S7[i], seven);
            float di = mix(mix(D3[i], D5[i], five), D7[i], seven);
            row += heightAt(edge(c.x + i - 3, gSize.x), y) * vec2(di, si);
        }
        // Rows further down the image are lower in y, hence the minus.
        g += vec2(sj * row.x, -dj * row.y);
    }
    return g / norm;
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
    p -= floor(p); // a repeated view shows the map again beyond its edges
    ivec2 c = clamp(ivec2(floor(p * vec2(gSize))), ivec2(0), gSize - 1);

    vec2 g = sobel(c, clamp(int(uFilterScale + 0.5), 1, 3));

    vec3 n = normalize(vec3(-uStrength * g, 1.0));
    n.xy *= vec2(uRedSign, uGreenSign);
    // A zero component encodes to exactly half, a rounding tie that drivers break either way; a
    // nudge far below one 16-bit step makes flat come out as (128, 128, 255) everywhere.
    fragColor = vec4(n * 0.5 + (0.5 + 1.0 / 262144.0), 1.0);
}
