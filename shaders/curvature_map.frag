#version 330 core
// Curvature program: convex edges bright, concave creases dark, flat 0.5 grey.
//
// The texel's height above the mean of rings around it, times the strength, added to 0.5. The
// radius picks the size of the features that count: small for scratches and chips, large for
// broad bulges. Heights are in the height range (0..1), so strength 2 turns a ridge a quarter of
// the range above its surroundings white.

layout(std140) uniform Slots {
    float uWidth;     // 0: target width, in the units of vPosition
    float uHeight;    // 1: target height
    float uSeamless;  // 2: 1 wraps the taps across the edges, 0 repeats the edge texel
    float uRadius;    // 3: the outer ring, in texels of the height image
    float uStrength;  // 4: 0 gives flat grey
    float uKeepAlpha; // 5: 1 the plane's alpha (the source's), 0 opaque
};
uniform sampler2D uHeightMap; // the height plane

in vec2 vPosition;
layout(location = 0) out vec4 fragColor;

ivec2 gSize;
ivec2 gCentre;
bool gWrap;

void setUp() {
    gSize = textureSize(uHeightMap, 0);
    gWrap = uSeamless > 0.5;
    vec2 p = vPosition / vec2(uWidth, uHeight);
    gCentre = clamp(ivec2(floor(p * vec2(gSize))), ivec2(0), gSize - 1);
}

// Column or row `offset` away from the texel, wrapped or repeating the edge. No offset exceeds
// the image's size (see reach()), so one step in either direction wraps it: cheaper than a floor
// per tap.
int edge(int offset, int axis) {
    int n = gSize[axis];
    int q = gCentre[axis] + offset;
    int wrapped = q < 0 ? q + n : (q >= n ? q - n : q);
    return gWrap ? wrapped : clamp(q, 0, n - 1);
}

// A radius in texels, at least one and at most the image's smaller side: on an image smaller than
// the radius, a larger one would only sample the same texels again.
float reach(float radius) {
    return clamp(radius, 1.0, float(min(gSize.x, gSize.y)));
}

// The height plane holds 16 bits a texel, high byte in red, low byte in green: the application
// picks the channel before the draw.
float tap(int x, int y) {
    vec2 bytes = texelFetch(uHeightMap, ivec2(x, y), 0).rg;
    return dot(bytes, vec2(65280.0 / 65535.0, 255.0 / 65535.0));
}

// Halves away from zero on both sides, so a mirrored input meets mirrored taps.
int roundAway(float v) {
    return int(v + 0.5 * sign(v));
}

// The taps of a ring are laid out so that each column and row is wrapped once and shared by the
// taps on it: llvmpipe pays for every instruction of every tap.

// Eight taps, in vectors rather than arrays (which llvmpipe keeps in memory): the four axis
// neighbours `along` texels away, then the four diagonal ones `across` texels away along each axis
// (at least one).
void straightRing(float along, float across, out vec4 axes, out vec4 diagonals) {
    int a = max(roundAway(along), 1);
    int d = max(roundAway(0.70710678 * across), 1);
    int xa = edge(a, 0), xA = edge(-a, 0), ya = edge(a, 1), yA = edge(-a, 1);
    int xd = edge(d, 0), xD = edge(-d, 0), yd = edge(d, 1), yD = edge(-d, 1);
    axes = vec4(tap(xa, gCentre.y), tap(gCentre.x, ya), tap(xA, gCentre.y), tap(gCentre.x, yA));
    diagonals = vec4(tap(xd, yd), tap(xD, yd), tap(xD, yD), tap(xd, yD));
}

// Eight taps on a ring of radius rho turned 22.5° from the axes, filling the gaps between the
// taps of a straight ring.
void turnedRing(float rho, out vec4 first, out vec4 second) {
    int p = max(roundAway(0.92387953 * rho), 1);
    int q = roundAway(0.38268343 * rho);
    int xp = edge(p, 0), xP = edge(-p, 0), yp = edge(p, 1), yP = edge(-p, 1);
    int xq = edge(q, 0), xQ = edge(-q, 0), yq = edge(q, 1), yQ = edge(-q, 1);
    first = vec4(tap(xp, yq), tap(xq, yp), tap(xQ, yp), tap(xP, yq));
    second = vec4(tap(xP, yQ), tap(xQ, yP), tap(xq, yP), tap(xp, yQ));
}

// A value of exactly one half (flat curvature, a 0.5 base) is a rounding tie that drivers break
// either way; a nudge far below one 16-bit step makes it come out as 128 everywhere.
const float NUDGE = 1.0 / 262144.0;

float sum(vec4 a, vec4 b) {
    return dot(a + b, vec4(1.0));
}

// The height above the mean of two rings (half the radius, turned, and all of it), averaged:
// positive on ridges and bumps, negative in creases and pits, zero on flats and even slopes. No
// ring nearer in: the grain of a height image would speckle the map.
float bending(float radius) {
    float r = reach(radius);
    vec4 inner1, inner2, outer1, outer2;
    turnedRing(0.5 * r, inner1, inner2);
    straightRing(r, r, outer1, outer2);
    float rings = (sum(inner1, inner2) + sum(outer1, outer2)) * 0.0625;
    return tap(gCentre.x, gCentre.y) - rings;
}

// The source's alpha, which the plane carries beside the height, or opaque.
float alphaOut() {
    return uKeepAlpha > 0.5 ? texelFetch(uHeightMap, gCentre, 0).a : 1.0;
}

void main() {
    setUp();
    float c = clamp(0.5 + uStrength * bending(uRadius), 0.0, 1.0);
    fragColor = vec4(vec3(c + NUDGE), alphaOut());
}
