// A small 2.5D renderer that turns painted layers of a plastic part into a colour "photograph":
// moulded relief from the silhouette and relief layers, glossy plastic shading, a paper backdrop
// with a cast shadow, broad uneven room light and sensor noise.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdint>

namespace gen {

// Layers in logical pixels, stored at twice the resolution for clean edges and highlights.
struct Canvas {
    static constexpr int kScale = 2;
    Canvas(int width, int height);
    int width, height;
    QImage albedo; // plastic and print colours
    QImage shape;  // silhouette of the part (alpha)
    QImage raise;  // moulded relief above the surface (alpha = amount)
    QImage groove; // moulded grooves and holes (alpha = amount)
    QImage ink;    // printed areas: less gloss than bare plastic (alpha)
};

// One painter per layer sharing a transform (the part's pose on the table).
struct Brushes {
    // zoom scales the part about centre, so the parts fill the frame like a close-up.
    Brushes(Canvas& canvas, QPointF centre, double angleDeg, bool mirror = false,
            double zoom = 1.3);
    QPainter albedo, shape, raise, groove, ink;

    void part(const QPainterPath& path, const QColor& plastic);
    void print(const QPainterPath& path, const QColor& colour);
    void printStroke(const QPainterPath& path, const QColor& colour, double width,
                     bool dashed = false);
    void raiseFill(const QPainterPath& path, double amount);
    void raiseStroke(const QPainterPath& path, double width, double amount);
    void grooveFill(const QPainterPath& path, double amount);
    void grooveStroke(const QPainterPath& path, double width, double amount);
};

// Room and camera for one shot.
struct Look {
    uint32_t seed = 1;
    double gradientAngleDeg = 135; // direction towards the brighter side
    double gradientStrength = 0.35;
    double vignette = 0.35;
    QPointF shadowPoint{0, 0}; // a soft shadow of something off-frame falls past this line
    double shadowAngleDeg = 0;
    double shadowDarkness = 0.3;
    double shadowSoftness = 120;
    double warmth = 0.04;
    double exposure = 1.0;
};

struct Relief {
    double bevel = 14; // radius of the rounded outer edge, logical pixels
    double dome = 10;  // extra rise towards the middle of the part
    double domeReach = 140;
    double thickness = 26; // for the cast shadow's offset
};

QImage renderPhoto(const Canvas& canvas, const Relief& relief, const Look& look);

// A polygon with every corner rounded by the same radius.
QPainterPath roundedPolygon(const QPolygonF& points, double radius);

} // namespace gen
