/*
 * Builds two tileable height fields, one of brickwork and one of warped ridged noise, then derives
 * occlusion, roughness and normal maps from them and writes the results as PNG. The height
 * functions come first in the flow, since the occlusion, roughness and normal steps read a
 * finished height field. Both roughness functions compute occlusion themselves, so callers need
 * not pass it in. Brick heights and brick roughness share the cell lookup and the seed formula,
 * which keeps their per-brick variation tied to the same brick numbers. No state is kept between
 * calls.
 */
#include "textures.h"

#include <QImage>
#include <algorithm>

namespace gen {

namespace {

// Must stay even: odd rows shift by half a brick, so row 7 meets row 0 across the tile edge with
// the bond intact.
constexpr int kRows = 8;
constexpr int kBricksPerRow = 4;

struct BrickCell {
    int row, col; // brick index, col taken modulo the bricks of a row
    double u, v;  // position inside the cell, pixels
    double cellW, cellH;
};

// Takes coordinates outside the tile, because the wobble can push them below zero. The offsets u
// and v are taken before the index is wrapped, so they stay inside the cell. At size 1024, (-10,
// -5) gives row -1 with v = 123, wrapped to 7; the odd row adds 128, so col is 0 and u = 118.
BrickCell brickCell(double x, double y, int size) {
    const double cellH = double(size) / kRows, cellW = double(size) / kBricksPerRow;
    int row = int(std::floor(y / cellH));
    const double v = y - row * cellH;
    row = ((row % kRows) + kRows) % kRows;
    const double shifted = x + (row % 2 ? cellW * 0.5 : 0.0);
    int col = int(std::floor(shifted / cellW));
    const double u = shifted - col * cellW;
    col = ((col % kBricksPerRow) + kBricksPerRow) % kBricksPerRow;
    return {row, col, u, v, cellW, cellH};
}

// Signed distance to a rounded box centred at the origin; negative inside.
double roundedBox(double px, double py, double hx, double hy, double r) {
    // qx and qy are measured from the box shrunk by r. Outside it the length of the positive parts
    // counts, inside it the nearer side does. With hx = hy = 10 and r = 4, the point (12, 0) gives
    // 6 + 0 - 4 = 2.
    const double qx = std::abs(px) - hx + r, qy = std::abs(py) - hy + r;
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

} // namespace

Field brickHeights(int size) {
    Field out(size, size);
    const double mortarHalf = size / 140.0; // ~7 px at 1024: a 15 px joint
    const double bevel = size / 95.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double tx = double(x) / size, ty = double(y) / size;
            // Joints are not ruled lines: a slow wobble moves the whole layout a little.
            const double jx = 2.2 * fbm(tx * 3, ty * 3, 3, 3, 0.5, 11);
            const double jy = 2.2 * fbm(tx * 3, ty * 3, 3, 3, 0.5, 12);
            const BrickCell c = brickCell(x + jx, y + jy, size);
            // The id uses wrapped indices, so a brick cut by the tile edge draws the same random
            // values on both sides. The second argument of the random calls is a slot number;
            // reusing one would tie two properties together.
            const int id = c.row * kBricksPerRow + c.col;
            const uint32_t s = 1000U + uint32_t(id) * 17U;

            // Each brick sits a little differently in its cell.
            const double hx = c.cellW * 0.5 - mortarHalf - randRange(id, 1, s, 0.0, 2.5);
            const double hy = c.cellH * 0.5 - mortarHalf - randRange(id, 2, s, 0.0, 2.0);
            const double ox = randRange(id, 3, s, -1.5, 1.5), oy = randRange(id, 4, s, -1.2, 1.2);
            const double px = c.u - c.cellW * 0.5 - ox, py = c.v - c.cellH * 0.5 - oy;

            // Ragged arrises: the edge of the face is eaten by fine noise.
            double d = -roundedBox(px, py, hx, hy, 4.0);
            // d is positive inside the brick, so positive noise pushes the edge outwards. The
            // third argument of fbm matches the scale on tx and ty; change them together or the
            // pattern stops meeting at the tile edge.
            d += 3.2 * fbm(tx * 28, ty * 28, 28, 3, 0.55, 21) +
                 1.2 * fbm(tx * 110, ty * 110, 110, 2, 0.5, 22);

            // Chipped corners and edges: a few bites per brick.
            double chip = 0;
            // Truncation gives 1 to 5 chips. The slots below are spaced ten apart, so more than
            // ten chips would run into each other's values.
            const int chips = int(randRange(id, 5, s, 1.0, 5.99));
            for (int k = 0; k < chips; ++k) {
                const double along = randRange(id, 10 + k, s, -1.0, 1.0);
                const bool corner = rand01(id, 20 + k, s) < 0.6;
                const int side = int(rand01(id, 30 + k, s) * 4);
                double cx = 0, cy = 0;
                if (corner) {
                    // For a corner the two low bits of side pick the signs: side 1 is (+hx, -hy).
                    cx = (side & 1 ? 1 : -1) * hx;
                    cy = (side & 2 ? 1 : -1) * hy;
                } else if (side < 2) {
                    cx = along * hx * 0.8;
                    cy = (side ? 1 : -1) * hy;
                } else {
                    cx = (side == 3 ? 1 : -1) * hx;
                    cy = along * hy * 0.7;
                }
                const double radius = randRange(id, 40 + k, s, size / 90.0, size / 30.0);
                const double wob = 7.0 * fbm(tx * 36, ty * 36, 36, 3, 0.55, 31 + k);
                const double r = std::hypot(px - cx, py - cy) + wob;
                const double depth = randRange(id, 50 + k, s, 0.2, 0.5);
                // Taking the maximum keeps overlapping bites from adding up to a hole. Each bite
                // has full depth within 0.45 of its radius and fades to nothing at the radius.
                chip = std::max(chip, depth * (1.0 - smoothstep(radius * 0.45, radius, r)) *
                                          (0.8 + 0.4 * (0.5 + 0.5 * wob / 7.0)));
            }

            const double face = smoothstep(0.0, bevel, d);
            const double rounded = std::sqrt(face); // convex arris rather than a straight chamfer
            const double top = 0.78 + randRange(id, 6, s, -0.07, 0.06);
            // Dividing by the half size makes the tilt a height difference at the brick's edge,
            // whatever the brick's size.
            const double tiltX = randRange(id, 7, s, -0.04, 0.04) * px / hx;
            const double tiltY = randRange(id, 8, s, -0.03, 0.03) * py / hy;
            const double sag = 0.05 * fbm(tx * 6 + id, ty * 6, 6, 3, 0.5, s) +
                               0.025 * fbm(tx * 20, ty * 20, 20, 3, 0.5, 40);

            // Fired clay: grain, pores and the odd deeper pit.
            const double grain = 0.04 * fbm(tx * 96, ty * 96, 96, 4, 0.6, 41);
            const double pore = gradientNoise(tx * 180, ty * 180, 180, 43);
            const double pit = 0.07 * smoothstep(0.5, 0.8, pore);
            double brick = top + tiltX + tiltY + sag + grain - pit - chip * face;

            // Sandy mortar, recessed, slightly concave towards the joint's middle.
            const double sand = 0.04 * fbm(tx * 160, ty * 160, 160, 3, 0.65, 51);
            const double mortar = 0.24 + sand + 0.05 * smoothstep(-mortarHalf, 0.0, d) +
                                  0.03 * fbm(tx * 20, ty * 20, 20, 2, 0.5, 52);

            // The blend runs from mortar to brick across the bevel, and the maximum stops a deep
            // chip from sinking below the joint: brick 0.10 over mortar 0.24 yields 0.24.
            const double h = std::max(mortar, mortar * (1 - rounded) + brick * rounded);
            out(x, y) = clamp01(h);
        }
    }
    return out;
}

Field noiseHeights(int size) {
    Field out(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double tx = double(x) / size, ty = double(y) / size;
            // Domain warp by a periodic offset keeps the result periodic.
            const double wx = 0.9 * fbm(tx * 4, ty * 4, 4, 4, 0.5, 101);
            const double wy = 0.9 * fbm(tx * 4 + 5.2, ty * 4 + 1.3, 4, 4, 0.5, 102);
            const double r = ridged(tx * 5 + wx, ty * 5 + wy, 5, 6, 0.5, 103);
            // The warp offsets are swapped and halved here, so the broad swells do not bend in
            // step with the ridges.
            const double b = fbm(tx * 3 + 0.5 * wy, ty * 3 + 0.5 * wx, 3, 6, 0.52, 104);
            const double fine = fbm(tx * 64, ty * 64, 64, 3, 0.5, 105);
            // Only the proportions of these weights matter, as the stretch below removes the
            // constant and the overall scale.
            out(x, y) = 0.58 * r + 0.32 * (0.5 + 0.5 * b) + 0.03 * fine + 0.04;
        }
    }
    // Stretch to the full range so the height view shows the relief.
    const auto [lo, hi] = std::minmax_element(out.v.begin(), out.v.end());
    // Copied out before the loop, because lo and hi point into the values being overwritten. The
    // result spans 0.02 to 0.98.
    const double a = *lo, span = *hi - *lo;
    for (double& h : out.v)
        h = 0.02 + 0.96 * (h - a) / span;
    return out;
}

Field ambientOcclusion(const Field& height) {
    // How far each point lies below its neighbourhood at three scales: crevices darken most.
    const int s = height.w;
    // Radii follow the size so the shading looks alike at other resolutions: 4, 12 and 32 at 1024.
    const int radii[] = {s / 256, s / 85, s / 32};
    const double weights[] = {1.6, 1.1, 0.7};
    Field occ(height.w, height.h);
    for (int i = 0; i < 3; ++i) {
        const Field b = blur(height, radii[i], true);
        for (size_t k = 0; k < occ.v.size(); ++k)
            occ.v[k] += weights[i] * std::max(0.0, b.v[k] - height.v[k]);
    }
    Field ao(height.w, height.h);
    // The second term reaches zero at occ = 0.5, giving light occlusion a slightly steeper start.
    // For occ = 0.2 the result is 0.72 + 0.06 = 0.78.
    for (size_t k = 0; k < ao.v.size(); ++k)
        ao.v[k] = clamp01(1.0 - occ.v[k]) * 0.9 + 0.1 * clamp01(1.0 - 2.0 * occ.v[k]);
    return blur(ao, 1, true);
}

// size must equal the height field's width and height, since both are read at the same x and y.
Field brickRoughness(const Field& height, int size) {
    Field out(size, size);
    const Field ao = ambientOcclusion(height);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double tx = double(x) / size, ty = double(y) / size;
            const double h = height(x, y);
            // The lookup leaves out the wobble used for the heights. Brick or mortar is decided by
            // height below, so the id merely selects the brick's roughness offset.
            const BrickCell c = brickCell(x, y, size);
            const int id = c.row * kBricksPerRow + c.col;
            const double isBrick = smoothstep(0.3, 0.55, h);
            // Faces vary brick to brick; mortar is dull; worn high points polish a little.
            const double face = 0.62 + randRange(id, 9, 1000U + uint32_t(id) * 17U, -0.1, 0.1) -
                                0.12 * smoothstep(0.8, 0.92, h);
            const double mortar = 0.9;
            const double grain = 0.06 * fbm(tx * 128, ty * 128, 128, 3, 0.6, 61);
            const double cavity = 0.25 * (1.0 - ao(x, y));
            out(x, y) = clamp01(lerp(mortar, face, isBrick) + grain + cavity);
        }
    }
    return out;
}

Field noiseRoughness(const Field& height) {
    const int size = height.w;
    Field out(size, size);
    const Field ao = ambientOcclusion(height);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double tx = double(x) / size, ty = double(y) / size;
            // Exposed ridges are worn smooth; hollows collect rough deposits.
            const double h = height(x, y);
            // Falls from 0.82 at heights up to 0.45 to 0.37 from 0.95 upwards; a height of 0.7
            // gives 0.595.
            const double base = 0.82 - 0.45 * smoothstep(0.45, 0.95, h);
            const double spots = 0.08 * fbm(tx * 24, ty * 24, 24, 4, 0.55, 71);
            out(x, y) = clamp01(base + spots + 0.3 * (1.0 - ao(x, y)));
        }
    }
    return out;
}

namespace {
// Clamping first keeps the later cast to uchar from wrapping around. 0.5 becomes 128.
int toByte(double x) {
    return int(std::lround(clamp01(x) * 255.0));
}
} // namespace

bool saveGrey16(const Field& f, const QString& path) {
    QImage img(f.w, f.h, QImage::Format_Grayscale16);
    for (int y = 0; y < f.h; ++y) {
        auto* row = reinterpret_cast<quint16*>(img.scanLine(y));
        for (int x = 0; x < f.w; ++x)
            row[x] = quint16(std::lround(clamp01(f(x, y)) * 65535.0));
    }
    // PNG is lossless, so quality 0 asks for the smallest file without costing precision. A failed
    // write is reported only through the return value.
    return img.save(path, "PNG", 0);
}

bool saveGrey8(const Field& f, const QString& path) {
    QImage img(f.w, f.h, QImage::Format_Grayscale8);
    for (int y = 0; y < f.h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < f.w; ++x)
            row[x] = uchar(toByte(f(x, y)));
    }
    return img.save(path, "PNG", 0);
}

// Slopes are per texel, so the same surface at twice the resolution needs twice the strength for
// an equal look. Flat ground encodes as (128, 128, 255); with strength 100 and gx = 0.01 it
// becomes (37, 128, 218).
bool saveNormalMap(const Field& height, double strength, const QString& path) {
    QImage img(height.w, height.h, QImage::Format_RGB888);
    for (int y = 0; y < height.h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < height.w; ++x) {
            // Heights per texel; image rows run down, so "up" is the row above.
            const double gx = 0.5 * (height.wrap(x + 1, y) - height.wrap(x - 1, y));
            const double gy = 0.5 * (height.wrap(x, y - 1) - height.wrap(x, y + 1));
            const double nx = -strength * gx, ny = -strength * gy, nz = 1.0;
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            row[3 * x + 0] = uchar(toByte(0.5 + 0.5 * nx / len));
            row[3 * x + 1] = uchar(toByte(0.5 + 0.5 * ny / len));
            row[3 * x + 2] = uchar(toByte(0.5 + 0.5 * nz / len));
        }
    }
    return img.save(path, "PNG", 0);
}

} // namespace gen
