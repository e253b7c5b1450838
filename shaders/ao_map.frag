#version 330 core
// Ambient occlusion program: how open each texel is to the sky above the height field.
//
// Horizon-based: along eight directions the program finds the steepest rise within the radius
// (four taps a direction, spaced closer near the texel so that narrow cracks are caught) and
// takes 1 - sin(elevation) as that direction's openness; the map is the mean openness. Heights are
// measured against the radius: at strength 1 (and before the angle bias below) a rise of the full
// height range at the radius's distance stands at 45°, so a larger radius finds broader cavities
// without washing them out.
// Flat height and every texel with nothing above it are white; a pit is darker than a ridge.

layout(std140) uniform Slots {
    float uWidth;     // 0: target width, in the units of vPosition
    float uHeight;    // 1: target height
    float uSeamless;  // 2: 1 wraps the taps across the edges, 0 repeats the edge texel
    float uRadius;    // 3: how far the horizon is sought, in texels of the height image
    float uStrength;  // 4: how tall the relief is taken to be; 0 gives white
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

// Along each of eight directions, the steepest rise within the radius: four steps a direction at
// r·f² (f a quarter, a half, three quarters, all), the diagonals half a step further in to fill
// the gaps; 1 - sin(elevation) of each direction's horizon, averaged. The steps are written out:
// llvmpipe runs a loop around this many taps as a loop, at twice the cost.
vec4 gSteepAxes, gSteepDiagonals;
const float BIAS = 0.3;

void horizonStep(float h0, float r, float fa, float fd) {
    float along = r * fa * fa, across = r * fd * fd;
    vec4 axes, diagonals;
    straightRing(along, across, axes, diagonals);
    // Slopes over the taps' own distances.
    float toAxis = 1.0 / float(max(roundAway(along), 1));
    float toDiagonal = 0.70710678 / float(max(roundAway(0.70710678 * across), 1));
    gSteepAxes = max(gSteepAxes, (axes - h0) * toAxis);
    gSteepDiagonals = max(gSteepDiagonals, (diagonals - h0) * toDiagonal);
}

// The first step also sets the height the rises are measured from: the texel's own, raised to
// the mean of it and the step's axis taps where that is higher. A pit narrower than a sixteenth of
// the radius is noise in the height rather than a cavity, and would speckle the map; ridges and the
// floors of real cavities keep their own height.
float occlusion(float radius, float strength) {
    float r = reach(radius);
    float along = r / 16.0, across = r / 64.0;
    vec4 axes, diagonals;
    straightRing(along, across, axes, diagonals);
    float own = tap(gCentre.x, gCentre.y);
    float h0 = max(own, (own + dot(axes, vec4(1.0))) * 0.2);
    float toAxis = 1.0 / float(max(roundAway(along), 1));
    float toDiagonal = 0.70710678 / float(max(roundAway(0.70710678 * across), 1));
    gSteepAxes = max((axes - h0) * toAxis, 0.0);
    gSteepDiagonals = max((diagonals - h0) * toDiagonal, 0.0);
    horizonStep(h0, r, 0.5, 0.375);
    horizonStep(h0, r, 0.75, 0.625);
    horizonStep(h0, r, 1.0, 0.875);
    // Rises below about 17° are ignored (the usual angle bias of horizon-based occlusion): gentle
    // waviness and fine grain of the height do not grey the whole map.
    vec4 ta = max(strength * r * gSteepAxes - BIAS, 0.0);
    vec4 td = max(strength * r * gSteepDiagonals - BIAS, 0.0);
    vec4 sines = ta * inversesqrt(1.0 + ta * ta) + td * inversesqrt(1.0 + td * td);
    float open = 8.0 - dot(sines, vec4(1.0));
    return open * 0.125;
}

// The source's alpha, which the plane carries beside the height, or opaque.
float alphaOut() {
    return uKeepAlpha > 0.5 ? texelFetch(uHeightMap, gCentre, 0).a : 1.0;
}

void main() {
    setUp();
    fragColor = vec4(vec3(occlusion(uRadius, uStrength)), alphaOut());
}
