#version 330 core
// Normal program: Sobel gradients → RGB surface normals.
//
// Gradients are taken per texel of the height image, in height units (0..1), with the binomial
// Sobel family divided by 8, 128 and 2048 so that a linear ramp gives the same gradient at 3×3,
// 5×5 and 7×7: the strength means the same at every size and the larger kernels only smooth.
// They are then scaled by RELIEF, so that at the default strength a height map shows the relief
// artists know from other normal-map tools rather than the faint tilt of one texel's slope.
// Each output pixel reads the texel under it (no half-texel shift), so a full-size render is
// texel-exact and a mirrored input gives a mirrored output. y points up the image.

layout(std140) uniform Slots {
    float uWidth;       // 0: target width, in the units of vPosition
    float uHeight;      // 1: target height
    float uStrength;    // 2: bump strength
    float uRedSign;     // 3: +1, or -1 to flip X
    float uGreenSign;   // 4: +1 OpenGL (Y+), -1 DirectX (Y-)
    float uChannel;     // 5: 0 luminance, 1 red, 2 green, 3 blue, 4 alpha
    float uFilterScale; // 6: 1 → 3×3, 2 → 5×5, 3 → 7×7; picks the built variant, unread here
    float uSeamless;    // 7: 1 wraps the neighbours across the edges, 0 repeats the edge texel
};
#ifdef NORMAL_PICKED_HEIGHTS
// A 16-bit grey map as the heights this program would read from it, picked by the renderer: a
// buffer of one float a pixel, rows of uPicked.x, uPicked.y rows.
uniform samplerBuffer uHeightMap;
uniform ivec2 uPicked;
#else
uniform sampler2D uHeightMap;
#endif

in vec2 vPosition;
in vec2 vScreen;
layout(location = 0) out vec4 fragColor;

ivec2 gSize;
bool gWrap;
vec4 gPick;

// Luminance uses the same weights as photo prep, so a colour image reads the same height here
// as the grey image photo prep would make of it.
const vec4 LUMINANCE = vec4(0.299, 0.587, 0.114, 0.0);

#ifdef NORMAL_PICKED_HEIGHTS
float heightAt(int x, int y) {
    return texelFetch(uHeightMap, y * uPicked.x + x).r;
}
#else
float heightAt(int x, int y) {
    return dot(texelFetch(uHeightMap, ivec2(x, y), 0), gPick);
}
#endif

// The kernel size is fixed when the program is built (KERNEL_RADIUS 1, 2 or 3 for 3×3, 5×5 and
// 7×7), so each size pays only for its own taps. The binomial Sobel family: smoothing weights
// C(2r, k) and derivative weights C(2r-1, k-1) - C(2r-1, k); a ramp of slope g sums to 8g, 128g
// and 2048g.
#ifndef KERNEL_RADIUS
#define KERNEL_RADIUS 1
#endif
#if KERNEL_RADIUS == 3
const float S[7] = float[7](1.0, 6.0, 15.0, 20.0, 15.0, 6.0, 1.0);
const float D[7] = float[7](-1.0, -4.0, -5.0, 0.0, 5.0, 4.0, 1.0);
const float NORM = 2048.0;
#elif KERNEL_RADIUS == 2
const float S[5] = float[5](1.0, 4.0, 6.0, 4.0, 1.0);
const float D[5] = float[5](-1.0, -2.0, 0.0, 2.0, 1.0);
const float NORM = 128.0;
#else
const float S[3] = float[3](1.0, 2.0, 1.0);
const float D[3] = float[3](-1.0, 0.0, 1.0);
const float NORM = 8.0;
#endif
const int TAPS = 2 * KERNEL_RADIUS + 1;

// The index of the neighbour at offset o (at most KERNEL_RADIUS either way) of the texel c in
// 0..n-1, wrapped or clamped into 0..n-1. Only the side the offset points to can be crossed, and
// wrapping adds or takes n, once more for each time a map narrower than the kernel leaves it still
// outside. Compares and selects, worked out once per column and row: llvmpipe runs both edge
// modes whichever is set, so a divide here was paid on every draw.
int edge(int c, int o, int n) {
    int i = c + o;
    int w = i;
    for (int k = 0; k < KERNEL_RADIUS; ++k) { // a constant count, so that it unrolls
        if (k < -o)
            w = w < 0 ? w + n : w;
        if (k < o)
            w = w >= n ? w - n : w;
    }
    return gWrap ? w : o < 0 ? max(i, 0) : o > 0 ? min(i, n - 1) : i;
}

// A ramp of slope g (height per texel) at strength s tilts the normal to atan(RELIEF * s * g).
// Applied with the kernel's divisor, so the two-pass gradients carry it too.
const float RELIEF = 4.0;

// (d/dx, d/dy) with y up, in loops of constant length that the compiler unrolls. The centre tap
// is left out: its derivative weight is zero, and its smoothing sum is scaled by the middle row's
// zero derivative weight; leaving out terms of exactly zero changes no sum.
vec2 sobel(ivec2 c) {
    int xs[TAPS];
    for (int i = 0; i < TAPS; ++i)
        xs[i] = edge(c.x, i - KERNEL_RADIUS, gSize.x);
    vec2 g = vec2(0.0);
    for (int j = 0; j < TAPS; ++j) {
        int y = edge(c.y, j - KERNEL_RADIUS, gSize.y);
        vec2 row = vec2(0.0); // (derivative along the row, smoothing along the row)
        for (int i = 0; i < TAPS; ++i) {
            if (j != KERNEL_RADIUS || i != KERNEL_RADIUS)
                row += heightAt(xs[i], y) * vec2(D[i], S[i]);
        }
        // Rows further down the image are lower in y, hence the minus.
        g += vec2(S[j] * row.x, -D[j] * row.y);
    }
    return g * (RELIEF / NORM);
}

// Split in two passes, the program first writes the gradients into a float target
// (NORMAL_GRADIENTS_OUT) and then finishes from them, read back from its image sampler at the same
// pixels (NORMAL_GRADIENTS_IN): a view whose strength or signs move redraws only the finish.
void main() {
#ifdef NORMAL_PICKED_HEIGHTS
    gSize = uPicked;
#else
    gSize = textureSize(uHeightMap, 0);
#endif
#ifdef NORMAL_GRADIENTS_IN
    // The gradients were drawn for this target, so they are read where the fragment is on it.
    vec2 p = vScreen / vec2(uWidth, uHeight);
#else
    vec2 p = vPosition / vec2(uWidth, uHeight);
    p -= floor(p); // a repeated view shows the map again beyond its edges
#endif
    ivec2 c = clamp(ivec2(floor(p * vec2(gSize))), ivec2(0), gSize - 1);

#ifdef NORMAL_GRADIENTS_IN
    vec2 g = texelFetch(uHeightMap, c, 0).xy;
#else
    gWrap = uSeamless > 0.5;
    int channel = int(uChannel + 0.5);
    gPick = channel == 1   ? vec4(1.0, 0.0, 0.0, 0.0)
            : channel == 2 ? vec4(0.0, 1.0, 0.0, 0.0)
            : channel == 3 ? vec4(0.0, 0.0, 1.0, 0.0)
            : channel == 4 ? vec4(0.0, 0.0, 0.0, 1.0)
                           : LUMINANCE;
    vec2 g = sobel(c);
#endif

#ifdef NORMAL_GRADIENTS_OUT
    fragColor = vec4(g, 0.0, 1.0);
#else
    vec3 n = normalize(vec3(-uStrength * g, 1.0));
    n.xy *= vec2(uRedSign, uGreenSign);
    // A zero component encodes to exactly half, a rounding tie that drivers break either way; a
    // nudge far below one 16-bit step makes flat come out as (128, 128, 255) everywhere.
    fragColor = vec4(n * 0.5 + (0.5 + 1.0 / 262144.0), 1.0);
#endif
}
