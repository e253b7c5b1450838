#version 330 core
// The shared vertex stage: one rectangle over the whole target, drawn as a four-vertex strip with
// no attributes. The fragment programs get vPosition in the units of their slots 0 and 1, with
// (0, 0) at the top-left corner; the top of the rectangle lands on the target's first row, so a
// read-back image needs no flip.
uniform vec2 uTargetSize;
out vec2 vPosition;

void main() {
    vec2 uv = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vPosition = uv * uTargetSize;
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
