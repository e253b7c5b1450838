#version 330 core
// Material program: your image as the base material, lit with the generated normal map.
//
// The base image and the normal map both cover the whole rectangle, whatever their sizes. The
// rectangle is a flat surface in view coordinates (-1..1 across, +y up) under a point light;
// shading is done in linear light. With the surface maps on, an ORM image (occlusion in red,
// roughness in green, covering the rectangle as the others do) shades it as the exported set will.

layout(std140) uniform Slots {
    float uWidth;     // 0: view width, in the units of vPosition
    float uHeight;    // 1: view height
    float uLightX;    // 2: light position in view coordinates, +x right
    float uLightY;    // 3: +y up
    float uLightZ;    // 4: toward the viewer
    float uShininess; // 5: specular exponent
    float uSpecular;  // 6: factor on the specular term
    float uSurface;   // 7: 1 shades with sampler 2's occlusion and roughness, 0 reads nothing there
};
uniform sampler2D uBase;
uniform sampler2D uNormalMap;
uniform sampler2D uSurfaceMaps;

in vec2 vPosition;
in vec2 vScreen;
layout(location = 0) out vec4 fragColor;

const vec3 LIGHT = vec3(1.0, 0.97, 0.92);
const vec3 AMBIENT = vec3(0.10, 0.105, 0.115);

// Bilinear by hand (the map is bound without filtering), clamped at the edges; decodes the normal
// program's n × 0.5 + 0.5. The preview map is usually smaller than the view.
vec3 mapNormal(vec2 uv) {
    ivec2 size = textureSize(uNormalMap, 0);
    vec2 t = uv * vec2(size) - 0.5;
    vec2 base = floor(t);
    vec2 f = t - base;
    ivec2 lo = clamp(ivec2(base), ivec2(0), size - 1);
    ivec2 hi = clamp(ivec2(base) + 1, ivec2(0), size - 1);
    vec3 top = mix(texelFetch(uNormalMap, lo, 0).rgb,
                   texelFetch(uNormalMap, ivec2(hi.x, lo.y), 0).rgb, f.x);
    vec3 bottom = mix(texelFetch(uNormalMap, ivec2(lo.x, hi.y), 0).rgb,
                      texelFetch(uNormalMap, hi, 0).rgb, f.x);
    vec3 n = mix(top, bottom, f.y) * 2.0 - 1.0;
    return length(n) > 1e-4 ? normalize(n) : vec3(0.0, 0.0, 1.0);
}

// Occlusion and roughness at uv, bilinear as the normal map (the ORM preview has its size), each
// blend written as a + (b - a)·f so that equal texels give back their value exactly. Off: fully
// open and perfectly smooth.
vec2 surfaceAt(vec2 uv) {
    if (uSurface < 0.5)
        return vec2(1.0, 0.0);
    ivec2 size = textureSize(uSurfaceMaps, 0);
    vec2 t = uv * vec2(size) - 0.5;
    vec2 base = floor(t);
    vec2 f = t - base;
    ivec2 lo = clamp(ivec2(base), ivec2(0), size - 1);
    ivec2 hi = clamp(ivec2(base) + 1, ivec2(0), size - 1);
    vec2 a = texelFetch(uSurfaceMaps, lo, 0).rg;
    vec2 b = texelFetch(uSurfaceMaps, ivec2(hi.x, lo.y), 0).rg;
    vec2 c = texelFetch(uSurfaceMaps, ivec2(lo.x, hi.y), 0).rg;
    vec2 d = texelFetch(uSurfaceMaps, hi, 0).rg;
    vec2 top = a + (b - a) * f.x;
    vec2 bottom = c + (d - c) * f.x;
    return top + (bottom - top) * f.y;
}

vec3 shoulder(vec3 c) {
    vec3 over = max(c - 0.8, 0.0);
    return min(c, 0.8) + 0.2 * (1.0 - exp(-over / 0.2));
}

void main() {
    vec2 p = vPosition / vec2(uWidth, uHeight);
    p -= floor(p); // a repeated view shows the map again beyond its edges
    ivec2 baseSize = textureSize(uBase, 0);
    ivec2 c = clamp(ivec2(floor(p * vec2(baseSize))), ivec2(0), baseSize - 1);
    vec4 base = texelFetch(uBase, c, 0);
    vec3 albedo = pow(base.rgb, vec3(2.2));

    vec3 n = mapNormal(p);
    // The light is aimed in the view, so the surface point is where the fragment is on screen.
    vec2 q = vScreen / vec2(uWidth, uHeight);
    vec3 P = vec3(q.x * 2.0 - 1.0, 1.0 - q.y * 2.0, 0.0);
    vec3 toLight = vec3(uLightX, uLightY, uLightZ) - P;
    float d2 = dot(toLight, toLight);
    vec3 L = toLight * inversesqrt(d2);
    // The viewer and the highlight are the lighting program's, so one "Specular intensity"
    // means the same highlight in both views.
    vec3 V = vec3(0.0, 0.0, 1.0);
    vec3 H = normalize(L + V);

    // Occlusion darkens every term: the ambient, the diffuse light and the highlight, which a
    // crevice hides as well. Roughness r widens the highlight (the exponent falls with 1 - r,
    // never below 1) and dims it by (1 - r)²: a rough surface shows a soft, faint highlight, not
    // a sheen washed over its dark parts. At occlusion 1 and roughness 0 every factor is exactly
    // 1 and the terms are those of the maps being off.
    vec2 surface = surfaceAt(p);
    float occlusion = surface.x;
    float gloss = 1.0 - surface.y;
    float shininess = max(uShininess * gloss, 1.0);

    // A gentle falloff pools the diffuse light under its position without blacking out the far
    // side.
    float falloff = 1.6 / (1.0 + 0.35 * d2);
    float ndl = max(dot(n, L), 0.0);
    float diffuse = ndl * falloff * occlusion;
    float specular = uSpecular * (gloss * gloss * occlusion) *
                     pow(max(dot(n, H), 0.0), shininess) * smoothstep(0.0, 0.08, ndl);
    vec3 linear = albedo * (AMBIENT * occlusion + diffuse * LIGHT) + specular * LIGHT;

    fragColor = vec4(pow(shoulder(linear), vec3(1.0 / 2.2)), base.a);
}
