#version 330 core
// The shared vertex stage: one rectangle over the whole target, drawn as a four-vertex strip with
// no attributes. The fragment programs get vPosition in the units of their uWidth and uHeight
// slots (uTargetSize holds them), with (0, 0) at the top-left corner; the top of the rectangle
// lands on the target's first row, so a read-back image needs no flip.
//
// uView is the part of the map the target shows (x, y, width, height in map units, the whole map
// being 0..1): (0, 0, 1, 1) unless a view is zoomed in or repeats the map. The programs take
// vPosition / target size as the position on the map, so a zoomed target computes only the
// texels it shows.
uniform vec2 uTargetSize;
uniform vec4 uView;
out vec2 vPosition;
out vec2 vScreen; // the position on the target, whatever part of the map it shows

void main() {
    vec2 uv = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    vPosition = (uView.xy + uv * uView.zw) * uTargetSize;
    vScreen = uv * uTargetSize;
    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);
}
