#version 330 core
// Lighting program: Blinn-Phong lighting on a normal-mapped sphere.
//
// The sphere sits centred in the view (which spans -1..1 on its shorter side, +y up) with a
// transparent surround. The normal map is laid on it by longitude and latitude: the visible half
// shows the whole map once, its top at the north pole, in the sphere's own tangent frame. Shading
// is done in linear light and encoded for display at the end.

layout(std140) uniform Slots {
    float uWidth;     // 0: view width, in the units of vPosition
    float uHeight;    // 1: view height
    float uLightX;    // 2: light position in view coordinates, +x right
    float uLightY;    // 3: +y up
    float uLightZ;    // 4: toward the viewer
    float uShininess; // 5: specular exponent
    float uSpecular;  // 6: factor on the specular term
};
uniform sampler2D uNormalMap;

in vec2 vPosition;
layout(location = 0) out vec4 fragColor;

const float PI = 3.14159265358979;
const float RADIUS = 0.8; // of the view's half-size
const vec3 ALBEDO = vec3(0.50, 0.49, 0.47);
const vec3 LIGHT = vec3(1.0, 0.97, 0.92);
const vec3 SKY = vec3(0.15, 0.16, 0.19);
const vec3 GROUND = vec3(0.05, 0.045, 0.04);
const vec3 RIM = vec3(0.45, 0.55, 0.75);

int wrapIndex(int i, int n) {
    return i - n * int(floor(float(i) / float(n)));
}

// Bilinear by hand (the map is bound without filtering): wraps around the sphere, clamps at the
// poles. Decodes the normal program's n × 0.5 + 0.5.
vec3 mapNormal(vec2 uv) {
    ivec2 size = textureSize(uNormalMap, 0);
    vec2 t = uv * vec2(size) - 0.5;
    vec2 base = floor(t);
    vec2 f = t - base;
    ivec2 i0 = ivec2(base);
    int x0 = wrapIndex(i0.x, size.x);
    int x1 = wrapIndex(i0.x + 1, size.x);
    int y0 = clamp(i0.y, 0, size.y - 1);
    int y1 = clamp(i0.y + 1, 0, size.y - 1);
    vec3 top = mix(texelFetch(uNormalMap, ivec2(x0, y0), 0).rgb,
                   texelFetch(uNormalMap, ivec2(x1, y0), 0).rgb, f.x);
    vec3 bottom = mix(texelFetch(uNormalMap, ivec2(x0, y1), 0).rgb,
                      texelFetch(uNormalMap, ivec2(x1, y1), 0).rgb, f.x);
    vec3 n = mix(top, bottom, f.y) * 2.0 - 1.0;
    return length(n) > 1e-4 ? normalize(n) : vec3(0.0, 0.0, 1.0);
}

vec3 shoulder(vec3 c) {
    // Linear up to 0.8, then eases into white instead of clipping the highlight.
    vec3 over = max(c - 0.8, 0.0);
    return min(c, 0.8) + 0.2 * (1.0 - exp(-over / 0.2));
}

void main() {
    vec2 size = vec2(uWidth, uHeight);
    vec2 view = (vPosition * 2.0 - size) / min(size.x, size.y);
    view.y = -view.y;

    vec2 q = view / RADIUS;
    float r = length(q);
    // One device pixel of soft edge, whatever units the slots are in.
    float coverage = clamp((1.0 - r) / max(fwidth(r), 1e-5) + 0.5, 0.0, 1.0);
    if (coverage <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    if (r > 0.999)
        q *= 0.999 / r;

    vec3 N = vec3(q, sqrt(max(1.0 - dot(q, q), 0.0)));
    vec3 P = N * RADIUS;
    float lon = atan(N.x, N.z);
    float lat = asin(clamp(N.y, -1.0, 1.0));
    vec2 uv = vec2(0.5 + lon / PI, 0.5 - lat / PI);
    // East, the map's +x: (cos lon, 0, -sin lon), without the trigonometry (N.z > 0 here).
    vec3 T = vec3(N.z, 0.0, -N.x) * inversesqrt(N.x * N.x + N.z * N.z);
    vec3 B = cross(N, T); // north: the map's +y (up the image)
    vec3 m = mapNormal(uv);
    vec3 n = normalize(T * m.x + B * m.y + N * m.z);

    vec3 L = normalize(vec3(uLightX, uLightY, uLightZ) - P);
    vec3 V = vec3(0.0, 0.0, 1.0);
    vec3 H = normalize(L + V);
    float ndl = max(dot(n, L), 0.0);
    // Bumps cannot catch light on the side of the sphere that faces away from it.
    float horizon = smoothstep(-0.1, 0.2, dot(N, L));
    float diffuse = ndl * horizon;
    float specular =
        uSpecular * pow(max(dot(n, H), 0.0), uShininess) * horizon * smoothstep(0.0, 0.08, ndl);

    vec3 ambient = mix(GROUND, SKY, n.y * 0.5 + 0.5);
    float away = 1.0 - N.z;
    float rim = away * away * away * 0.18;
    vec3 linear = ALBEDO * (ambient + diffuse * LIGHT) + specular * LIGHT + rim * RIM * ALBEDO;

    vec3 display = pow(shoulder(linear), vec3(1.0 / 2.2));
    fragColor = vec4(display, coverage);
}
