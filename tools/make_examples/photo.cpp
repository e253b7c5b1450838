/*
 * Turns layers of flat vector drawing into a lit, photograph-like image. Canvas holds five
 * transparent high-resolution layers: albedo for colour, and four read only for their alpha, which
 * give the silhouette, raised areas, grooves and ink. Brushes paints them through one shared
 * transform; renderPhoto then builds a height field from them, shades it over a grey backdrop,
 * averages down to the output size and adds grain. The Brushes should be gone before the layers
 * are read, and the Canvas must outlive them.
 */
#include "photo.h"

#include "field.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

namespace gen {

namespace {

QImage layer(int w, int h) {
    QImage img(w * Canvas::kScale, h * Canvas::kScale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so this fill is what makes the layer start out empty.
    img.fill(Qt::transparent);
    return img;
}

Field alphaField(const QImage& img) {
    Field f(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            f(x, y) = qAlpha(row[x]) / 255.0;
    }
    return f;
}

double toLinear(int c) {
    return std::pow(c / 255.0, 2.2);
}
double toSrgb(double c) {
    return std::pow(clamp01(c), 1.0 / 2.2);
}

// Soft shoulder so highlights roll off instead of clipping flat.
double shoulder(double c) {
    // tanh has slope 1 at zero, so the curve leaves the straight part without a kink and levels
    // off towards 1: c = 1 gives 0.78 + 0.22 * 0.762 = 0.948.
    const double knee = 0.78;
    return c < knee ? c : knee + (1 - knee) * std::tanh((c - knee) / (1 - knee));
}

struct Vec3 {
    double x, y, z;
};
Vec3 normalized(Vec3 v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void setUp(QPainter& p, QImage& img, const QTransform& t) {
    p.begin(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Qt applies the left factor first, so t works in output pixels and the scale to layer pixels
    // comes after it. This has to follow begin, which resets the painter's state.
    p.setTransform(t * QTransform::fromScale(Canvas::kScale, Canvas::kScale));
}

// Carries a height amount as alpha, which alphaField later reads back. Painting one amount over
// another saturates: 0.5 over 0.5 gives 0.75, and the total cannot pass 1.
QColor white(double amount) {
    return QColor(255, 255, 255, int(std::lround(clamp01(amount) * 255)));
}

} // namespace

Canvas::Canvas(int w, int h)
    : width(w)
    , height(h)
    , albedo(layer(w, h))
    , shape(layer(w, h))
    , raise(layer(w, h))
    , groove(layer(w, h))
    , ink(layer(w, h)) {}

Brushes::Brushes(Canvas& c, QPointF centre, double angleDeg, bool mirror, double zoom) {
    // Each call acts on points before the calls above it, so a point is moved to the origin,
    // mirrored, zoomed, rotated and moved back. With only the mirror and a centre at x = 512, x =
    // 300 lands at 724.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angleDeg);
    t.scale(zoom, zoom);
    if (mirror)
        t.scale(-1, 1);
    t.translate(-centre.x(), -centre.y());
    setUp(albedo, c.albedo, t);
    setUp(shape, c.shape, t);
    setUp(raise, c.raise, t);
    setUp(groove, c.groove, t);
    setUp(ink, c.ink, t);
}

// Sets silhouette and colour together. ink is not cleared, so a part painted over a print would
// keep the print's duller finish.
void Brushes::part(const QPainterPath& path, const QColor& plastic) {
    shape.fillPath(path, Qt::white);
    albedo.fillPath(path, plastic);
}

// Leaves shape alone: a print that runs past the part does not show, because renderPhoto uses
// albedo only where shape has coverage.
void Brushes::print(const QPainterPath& path, const QColor& colour) {
    albedo.fillPath(path, colour);
    ink.fillPath(path, Qt::white);
}

void Brushes::printStroke(const QPainterPath& path, const QColor& colour, double width,
                          bool dashed) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(dashed ? Qt::RoundCap : Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    if (dashed)
        stroker.setDashPattern(QList<qreal>{2.2, 1.8});
    print(stroker.createStroke(path), colour);
}

void Brushes::raiseFill(const QPainterPath& path, double amount) {
    raise.fillPath(path, white(amount));
}

void Brushes::raiseStroke(const QPainterPath& path, double width, double amount) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    raise.fillPath(stroker.createStroke(path), white(amount));
}

void Brushes::grooveFill(const QPainterPath& path, double amount) {
    groove.fillPath(path, white(amount));
}

void Brushes::grooveStroke(const QPainterPath& path, double width, double amount) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    groove.fillPath(stroker.createStroke(path), white(amount));
}

QPainterPath roundedPolygon(const QPolygonF& pts, double radius) {
    QPainterPath path;
    const int n = int(pts.size());
    for (int i = 0; i < n; ++i) {
        const QPointF prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
        auto towards = [&](QPointF to) {
            const QPointF d = to - cur;
            const double len = std::hypot(d.x(), d.y());
            // Takes at most half the edge, so the cuts from both ends of a short edge meet but do
            // not cross: radius 26 on an edge of 40 cuts 20. Neighbouring points must differ, as
            // len is a divisor.
            const double r = std::min(radius, len * 0.5);
            return cur + d * (r / len);
        };
        const QPointF a = towards(prev), b = towards(next);
        if (i == 0)
            path.moveTo(a);
        else
            path.lineTo(a);
        path.quadTo(cur, b);
    }
    path.closeSubpath();
    return path;
}

QImage renderPhoto(const Canvas& canvas, const Relief& relief, const Look& look) {
    const int k = Canvas::kScale;
    const int W = canvas.albedo.width(), H = canvas.albedo.height();
    const uint32_t seed = look.seed;

    // Heights in high-resolution pixels: a rounded edge, a gentle dome, then the relief layers.
    const Field shape = alphaField(canvas.shape);
    // Distances come out in layer pixels, hence the factors of k below that turn lengths in output
    // pixels into layer pixels.
    const Field dist = insideDistance(shape);
    const Field raise = blur(alphaField(canvas.raise), 2 * k, false);
    const Field groove = blur(alphaField(canvas.groove), k + 1, false);
    const Field ink = alphaField(canvas.ink);
    Field height(W, H);
    const double bevel = relief.bevel * k;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double d = dist(x, y);
            // Edge pixels with faint coverage still get a height although their distance is 0,
            // because they are shaded too.
            if (shape(x, y) <= 0.0 && d <= 0.0)
                continue;
            const double t = std::min(d / bevel, 1.0);
            // A quarter circle: halfway in, at t = 0.5, it has reached sqrt(0.75) = 0.87 of the
            // bevel height.
            double h = bevel * std::sqrt(std::max(0.0, 1.0 - (1 - t) * (1 - t)));
            h += relief.dome * k * smoothstep(0.0, relief.domeReach * k, d);
            h += 4.0 * k * raise(x, y) - 3.5 * k * groove(x, y);
            // Moulded plastic is never optically flat: faint sink marks and texture.
            h += 0.9 * k * fbm(x / (90.0 * k), y / (90.0 * k), 1 << 16, 3, 0.5, seed + 7);
            h += 0.12 * k * gradientNoise(x / 2.5, y / 2.5, 1 << 20, seed + 8);
            h += 0.25 * k * ink(x, y);
            height(x, y) = h;
        }
    }
    height = blur(height, 1, false);
    // A wide mean of the heights. Where it lies above the height itself, the pixel sits in a dip
    // and is darkened below.
    const Field cavityRef = blur(height, 6 * k, false);

    // Cast shadow: light comes from the upper left, so the shadow falls down and to the right.
    const int off = int(std::lround(relief.thickness * 0.45 * k));
    // Reading the shape at (x - off, y - off) is what moves the shadow right and down; clamp
    // repeats the border pixels where that falls outside the image.
    Field shifted(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            shifted(x, y) = shape.clamp(x - off, y - off);
    const Field softShadow = blur(shifted, 14 * k, false);
    const Field contact = blur(shape, 3 * k, false);

    const Vec3 key = normalized({-0.5, 0.55, 0.72});
    const Vec3 fill = normalized({0.7, -0.25, 0.55});
    // Halfway between the key light and the viewer at (0, 0, 1), for the highlights.
    const Vec3 half = normalized({key.x, key.y, key.z + 1.0});
    const Vec3 softbox = normalized({-0.35, 0.4, 0.85});

    const double cx = W * 0.5, cy = H * 0.5, halfDiag = std::hypot(cx, cy);
    const double ga = look.gradientAngleDeg * M_PI / 180.0;
    const double sa = look.shadowAngleDeg * M_PI / 180.0;
    const double sdx = std::cos(sa), sdy = std::sin(sa);

    QImage hi(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        auto* out = reinterpret_cast<QRgb*>(hi.scanLine(y));
        const auto* alb = reinterpret_cast<const QRgb*>(canvas.albedo.constScanLine(y));
        for (int x = 0; x < W; ++x) {
            // Backdrop: a matte grey card with fibres, darkened by the part's shadows.
            const double fibre =
                0.012 * fbm(x / (6.0 * k), y / (6.0 * k), 1 << 16, 2, 0.5, seed + 3) +
                0.03 * fbm(x / (260.0 * k), y / (260.0 * k), 1 << 16, 4, 0.5, seed + 4);
            const double shade = 1.0 - 0.42 * softShadow(x, y) - 0.3 * contact(x, y);
            double r = (0.46 + fibre) * shade, g = (0.455 + fibre) * shade,
                   b = (0.44 + fibre) * shade;

            const double a = shape(x, y);
            if (a > 0) {
                const double gx = 0.5 * (height.clamp(x + 1, y) - height.clamp(x - 1, y));
                // y - 1 comes first because the light vectors have y pointing up while image rows
                // count down.
                const double gy = 0.5 * (height.clamp(x, y - 1) - height.clamp(x, y + 1));
                const Vec3 n = normalized({-gx, -gy, 1.0});
                const double cavity = std::max(0.0, cavityRef(x, y) - height(x, y)) / k;
                // Darkens by 5 percent per output pixel of depth, up to 0.45 from depth 9 on: a
                // depth of 3 gives 0.85.
                const double occl = 1.0 - std::min(0.45, 0.05 * cavity);
                const double diffuse =
                    (0.2 + 0.85 * std::max(0.0, dot(n, key)) + 0.16 * std::max(0.0, dot(n, fill))) *
                    occl;
                // The view direction (0, 0, 1) mirrored about n. A flat area reflects straight
                // back, where the dot product with softbox is about 0.85, below the 0.955 at which
                // that highlight begins.
                const Vec3 refl{2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1};
                const double gloss = 1.0 - 0.55 * ink(x, y);
                const double box = smoothstep(0.955, 0.99, dot(refl, softbox));
                const double hot = std::pow(std::max(0.0, dot(n, half)), 160.0);
                const double broad = std::pow(std::max(0.0, dot(n, half)), 18.0);
                const double fresnel = 0.04 + 0.96 * std::pow(1.0 - std::max(0.0, n.z), 5.0);
                const double env = fresnel * (0.08 + 0.25 * clamp01(0.5 + 0.5 * refl.y));
                const double specular = gloss * (0.5 * box + 0.9 * hot + 0.06 * broad) * occl + env;
                const double pr = toLinear(qRed(alb[x])) * diffuse + specular;
                const double pg = toLinear(qGreen(alb[x])) * diffuse + specular;
                const double pb = toLinear(qBlue(alb[x])) * diffuse + specular;
                r = lerp(r, pr, a);
                g = lerp(g, pg, a);
                b = lerp(b, pb, a);
            }

            // The room: a broad gradient, lens vignette and a soft shadow from off-frame.
            const double px = (x - cx) / halfDiag, py = (y - cy) / halfDiag;
            // py is subtracted because rows count down: with a positive strength, an angle of 90
            // brightens the top.
            const double grad =
                1.0 + look.gradientStrength * (px * std::cos(ga) - py * std::sin(ga));
            // px and py are scaled by half the diagonal, so their squares add up to 1 at the
            // corners, where a vignette of 0.4 leaves 1 - 0.64 = 0.36.
            const double vig = 1.0 - look.vignette * (px * px + py * py) * 1.6;
            // Signed distance in output pixels from a line through shadowPoint, growing along the
            // shadow angle. On the line itself half the darkness applies.
            const double side = ((x / double(k) - look.shadowPoint.x()) * sdx +
                                 (y / double(k) - look.shadowPoint.y()) * sdy);
            const double room = 1.0 - look.shadowDarkness * smoothstep(-look.shadowSoftness,
                                                                       look.shadowSoftness, side);
            const double light = std::max(0.05, grad * vig * room) * look.exposure;
            r = shoulder(r * light * (1 + look.warmth));
            g = shoulder(g * light);
            b = shoulder(b * light * (1 - look.warmth));
            out[x] = qRgb(int(std::lround(toSrgb(r) * 255)), int(std::lround(toSrgb(g) * 255)),
                          int(std::lround(toSrgb(b) * 255)));
        }
    }

    // Down to the output size, then sensor noise: brighter pixels carry a little more (shot noise).
    const int w = canvas.width, h = canvas.height;
    QImage photo(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* row = photo.scanLine(y);
        for (int x = 0; x < w; ++x) {
            double sum[3] = {0, 0, 0};
            for (int dy = 0; dy < k; ++dy) {
                const auto* src = reinterpret_cast<const QRgb*>(hi.constScanLine(y * k + dy));
                for (int dx = 0; dx < k; ++dx) {
                    const QRgb p = src[x * k + dx];
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                }
            }
            // Noise is added after the averaging, which would otherwise shrink it by a factor of
            // k. This draw is shared by the three channels as brightness grain; the one below
            // differs per channel as colour grain.
            const double luma = gauss(x, y, seed + 100) * 0.9;
            for (int c = 0; c < 3; ++c) {
                const double v = sum[c] / (k * k);
                const double sigma = 0.3 + 0.5 * std::sqrt(v / 255.0);
                const double noisy = v + luma * (0.6 + 0.6 * v / 255.0) +
                                     sigma * gauss(x, y, seed + 200 + uint32_t(c));
                // Clamped first because the cast to uchar wraps: 256 would become 0.
                row[3 * x + c] = uchar(std::clamp<long>(std::lround(noisy), 0, 255));
            }
        }
    }
    return photo;
}

} // namespace gen
