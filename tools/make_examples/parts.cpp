/*
 * Draws the plastic figure parts as vector shapes and turns each into a finished photograph. Each
 * photo function paints a Canvas through Brushes and passes it to renderPhoto with a Relief for
 * the surface and a Look for the light. The Brushes live in an inner block so that painting has
 * ended before renderPhoto reads the layers. Within that block a part comes before the prints on
 * it, since its plastic colour covers whatever was painted there earlier.
 */
#include "parts.h"

#include "photo.h"

#include <cmath>

namespace gen {

namespace {

// Output size in pixels. The coordinates below are in this space before the Brushes transform; the
// layers themselves are Canvas::kScale times larger in both directions.
constexpr int kW = 1024, kH = 768;

// The figure's colours: a teal jacket torso, sand-coloured legs, dark boots; prints in cream,
// orange and navy.
const QColor kTeal(34, 104, 136);
const QColor kTealDark(24, 76, 102);
const QColor kSand(184, 150, 104);
const QColor kBoot(62, 50, 46);
const QColor kCream(236, 226, 198);
const QColor kOrange(226, 116, 38);
const QColor kNavy(24, 32, 52);
const QColor kBrown(78, 50, 32);
const QColor kBrass(206, 166, 72);
const QColor kSole(40, 40, 44);

QPainterPath rect(double x, double y, double w, double h, double r) {
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}
QPainterPath circle(QPointF c, double r) {
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}
// An open path without area, meant for the stroke helpers; filling it would paint nothing.
QPainterPath line(QPointF a, QPointF b) {
    QPainterPath p(a);
    p.lineTo(b);
    return p;
}
QPainterPath polyline(std::initializer_list<QPointF> pts) {
    QPainterPath p;
    bool first = true;
    for (QPointF q : pts) {
        // Without the moveTo the path would start at (0, 0) and draw a stray edge to the first
        // point.
        if (first)
            p.moveTo(q);
        else
            p.lineTo(q);
        first = false;
    }
    return p;
}
QPainterPath polygon(std::initializer_list<QPointF> pts, double radius = 0) {
    return roundedPolygon(QPolygonF(QList<QPointF>(pts)), radius);
}

// The torso block shared by the three torso shots: trapezoid body, neck post, hip rim.
QPainterPath torsoBody() {
    // Symmetric about x = 512, the x the torso shots rotate about: 388 wide at the top and 516 at
    // the bottom.
    return polygon({{318, 214}, {706, 214}, {770, 628}, {254, 628}}, 26);
}

// Lays down the plastic and relief for the front and back shots, so it must run before their
// prints. The neck reaches down to 226, 12 units below the body's top edge at 214, so the two
// shapes join without a gap.
void torsoMoulding(Brushes& b) {
    const QPainterPath neck = rect(446, 156, 132, 70, 12);
    b.part(neck, kTeal);
    b.raiseFill(neck, 0.8);
    b.grooveStroke(line({452, 214}, {572, 214}), 3, 0.8);
    b.part(torsoBody(), kTeal);
    // The rim that fits the hips, and a parting line down the sides.
    b.grooveStroke(line({262, 600}, {762, 600}), 3, 0.9);
    b.raiseFill(polygon({{258, 602}, {766, 602}, {770, 628}, {254, 628}}, 8), 0.35);
    b.grooveFill(circle({512, 186}, 28), 0.9); // the stud socket seen through the neck
    // Overlapping grooves build up like layers of paint: 0.9 and then 0.6 leave 1 - 0.1 * 0.4 =
    // 0.96 in the inner circle, against 0.9 around it.
    b.grooveFill(circle({512, 186}, 18), 0.6);
}

void stitches(Brushes& b, const QPainterPath& path) {
    b.printStroke(path, kCream, 2.6, true);
}

void badge(Brushes& b, QPointF c, double r) {
    QPolygonF hex;
    for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees puts corners straight above and below the centre; for r = 40 the
        // first lies about (34.6, 20) from c.
        const double a = M_PI / 6 + i * M_PI / 3;
        hex << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    b.print(roundedPolygon(hex, 5), kOrange);
    b.printStroke(roundedPolygon(hex, 5), kNavy, 3.5);
    // A folded chevron over a little sun: shapes of our own, no lettering.
    b.print(polygon({c + QPointF(-r * 0.55, r * 0.25), c + QPointF(0, -r * 0.35),
                     c + QPointF(r * 0.55, r * 0.25), c + QPointF(r * 0.32, r * 0.25),
                     c + QPointF(0, -r * 0.05), c + QPointF(-r * 0.32, r * 0.25)},
                    2),
            kNavy);
    for (int i = -1; i <= 1; ++i)
        b.print(circle(c + QPointF(i * r * 0.28, r * 0.52), r * 0.08), kCream);
}

// Sets what every shot has to choose; the other fields keep Look's defaults until the caller
// overrides them. shadowPoint is in output pixels and is not turned with the part by the Brushes.
Look lookFor(uint32_t seed, double gradAngle, double shadowAngle, QPointF shadowPoint) {
    Look l;
    l.seed = seed;
    l.gradientAngleDeg = gradAngle;
    l.shadowAngleDeg = shadowAngle;
    l.shadowPoint = shadowPoint;
    return l;
}

} // namespace

QImage torsoFrontPhoto() {
    Canvas c(kW, kH);
    {
        Brushes b(c, {512, 400}, -3);
        torsoMoulding(b);
        // An open jacket over a cream shirt; the cream is printed a hair off register.
        b.print(polygon({{455, 215}, {569, 215}, {513, 470}}, 4).translated(1.2, 0.8), kCream);
        b.printStroke(polyline({{446, 216}, {513, 480}, {578, 216}}), kNavy, 7);
        b.print(polygon({{430, 216}, {470, 216}, {513, 420}, {500, 470}}, 3), kTealDark);
        b.print(polygon({{594, 216}, {554, 216}, {513, 420}, {526, 470}}, 3), kTealDark);
        // Zip and placket.
        b.printStroke(line({513, 478}, {513, 604}), kNavy, 6);
        for (int i = 0; i < 11; ++i)
            b.print(rect(507, 482 + i * 11, 12, 5, 1.5), kBrass);
        // Pockets with flaps and stitching.
        for (int side = -1; side <= 1; side += 2) {
            // The left pocket spans 316 to 430 and the right one 594 to 708, mirror images about x
            // = 512.
            const double x0 = side < 0 ? 316 : 594;
            b.printStroke(rect(x0, 492, 114, 84, 8), kNavy, 4);
            b.print(polygon({{x0 - 2, 488},
                             {x0 + 116, 488},
                             {x0 + 116, 518},
                             {x0 + 57, 530},
                             {x0 - 2, 518}},
                            4),
                    kTealDark);
            stitches(b, rect(x0 + 7, 536, 100, 32, 5));
            b.print(circle({x0 + 57, 520}, 5), kBrass);
        }
        badge(b, {640, 318}, 40);
        // Shoulder seams and the hem.
        stitches(b, polyline({{330, 268}, {420, 240}}));
        stitches(b, polyline({{694, 268}, {604, 240}}));
        stitches(b, line({270, 588}, {754, 588}));
        b.printStroke(line({370, 330}, {420, 322}), kNavy, 3); // a fold crease
    }
    Relief r;
    Look l = lookFor(11, 150, 20, {760, 250});
    l.shadowDarkness = 0.32;
    return renderPhoto(c, r, l);
}

QImage torsoBackPhoto() {
    Canvas c(kW, kH);
    {
        Brushes b(c, {512, 400}, 2.5);
        torsoMoulding(b);
        // A yoke across the shoulders and a round emblem.
        b.print(polygon({{318, 214}, {706, 214}, {718, 290}, {512, 318}, {306, 290}}, 10), kNavy);
        stitches(b, polyline({{312, 302}, {512, 330}, {712, 302}}));
        const QPointF e(512, 440);
        // Discs go from large to small: navy at 62 over orange at 78 leaves an orange ring 16
        // wide.
        b.print(circle(e, 78), kOrange);
        b.print(circle(e, 62), kNavy);
        // An eight-point star with a diamond at its heart.
        QPolygonF star;
        for (int i = 0; i < 16; ++i) {
            // Odd points sit at 20, between the rays. Of the even ones, i = 0, 4, 8 and 12 reach
            // 52 (up, right, down and left) and the diagonals reach 40.
            const double a = -M_PI / 2 + i * M_PI / 8, r = i % 2 ? 20 : (i % 4 ? 40 : 52);
            star << e + QPointF(r * std::cos(a), r * std::sin(a));
        }
        b.print(roundedPolygon(star, 2), kCream);
        b.print(polygon({e + QPointF(0, -18), e + QPointF(14, 0), e + QPointF(0, 18),
                         e + QPointF(-14, 0)}),
                kOrange);
        b.print(circle(e, 9), kCream);
        stitches(b, circle(e, 90));
        b.print(polygon({{264, 560}, {760, 560}, {764, 584}, {260, 584}}), kTealDark);
        stitches(b, line({268, 554}, {756, 554}));
        // Mould marks: an ejector pin dimple and a small raised tab.
        b.grooveFill(circle({380, 380}, 9), 0.35);
        b.raiseFill(rect(640, 360, 26, 12, 3), 0.5);
    }
    Relief r;
    Look l = lookFor(12, 30, 160, {300, 500});
    l.gradientStrength = 0.3;
    l.vignette = 0.4;
    return renderPhoto(c, r, l);
}

QImage torsoSidePhoto() {
    Canvas c(kW, kH);
    {
        Brushes b(c, {512, 400}, 4);
        const QPainterPath body = polygon({{420, 214}, {604, 214}, {636, 628}, {388, 628}}, 22);
        b.part(rect(470, 160, 84, 66, 10), kTeal);
        b.raiseFill(rect(470, 160, 84, 66, 10), 0.8);
        b.part(body, kTeal);
        // The arm socket: a raised boss with a hole.
        b.raiseFill(circle({512, 300}, 58), 1.0);
        b.grooveStroke(circle({512, 300}, 58), 3, 0.8);
        // Raise and groove are separate layers that renderPhoto combines as 4 * raise - 3.5 *
        // groove, so the hole cuts 3.5 into a boss 4 high, whichever is painted first.
        b.grooveFill(circle({512, 300}, 26), 1.0);
        b.grooveFill(circle({512, 300}, 16), 1.0);
        b.grooveStroke(line({396, 600}, {628, 600}), 3, 0.9);
        // The print wraps round from the front (jacket edge) and back (yoke).
        b.print(polygon({{420, 214}, {446, 214}, {420, 628}, {388, 628}}, 4), kTealDark);
        b.printStroke(line({446, 216}, {422, 626}), kNavy, 4);
        b.print(polygon({{560, 214}, {604, 214}, {612, 290}, {566, 296}}, 6), kNavy);
        // An orange side seam stripe with stitching either side.
        b.print(polygon({{500, 372}, {524, 372}, {534, 628}, {490, 628}}, 2), kOrange);
        stitches(b, line({492, 376}, {482, 620}));
        stitches(b, line({532, 376}, {542, 620}));
        stitches(b, line({396, 588}, {628, 588}));
    }
    Relief r;
    // How far in from the edge, in output pixels, the dome reaches full height. The body is drawn
    // 184 wide at the top, 92 from edge to middle before any zoom, so 90 still lets the dome level
    // out there.
    r.domeReach = 90;
    Look l = lookFor(13, 200, 75, {500, 640});
    l.shadowDarkness = 0.25;
    l.exposure = 1.05;
    return renderPhoto(c, r, l);
}

QImage legPhoto() {
    Canvas c(kW, kH);
    {
        Brushes b(c, {512, 390}, -6);
        // Hip pin, thigh, shin and foot block, one moulding.
        b.part(rect(392, 120, 244, 96, 40), kSand);
        // The three blocks overlap by 20 units, at 196 to 216 and 540 to 560, so the silhouette
        // has no gaps; the grooves at 206 and 548 mark the joints.
        b.part(polygon({{406, 196}, {622, 196}, {618, 560}, {410, 560}}, 14), kSand);
        b.part(polygon({{398, 540}, {632, 540}, {650, 652}, {390, 652}}, 16), kSand);
        b.raiseFill(rect(392, 120, 244, 96, 40), 0.7);
        b.grooveStroke(line({410, 206}, {618, 206}), 4, 1.0);
        b.grooveStroke(line({404, 548}, {626, 548}), 3, 0.8);
        b.grooveFill(circle({514, 168}, 22), 0.8); // the axle hole
        // Print: a padded knee, a side stripe and three small triangles.
        b.print(rect(452, 372, 124, 86, 18), kNavy);
        stitches(b, rect(461, 381, 106, 68, 13));
        b.printStroke(line({470, 414}, {558, 414}), kTealDark, 3);
        b.print(polygon({{592, 216}, {610, 216}, {606, 540}, {588, 540}}), kOrange);
        // 452.0 keeps the coordinates double: an int that depends on i would be a narrowing error
        // inside the braces. The triangles are 16 wide and start every 24, leaving gaps of 8.
        for (int i = 0; i < 3; ++i)
            b.print(polygon({{452.0 + i * 24, 300}, {468.0 + i * 24, 300}, {460.0 + i * 24, 286}}),
                    kCream);
        b.print(polygon({{392, 610}, {648, 610}, {650, 652}, {390, 652}}, 10), kBrown);
        stitches(b, line({400, 604}, {640, 604}));
    }
    Relief r;
    r.bevel = 16;
    r.domeReach = 100;
    Look l = lookFor(14, 110, -30, {300, 200});
    l.shadowDarkness = 0.35;
    l.vignette = 0.3;
    return renderPhoto(c, r, l);
}

QImage beltPhoto() {
    Canvas c(kW, kH);
    {
        Brushes b(c, {512, 384}, 3);
        b.part(rect(452, 248, 120, 64, 12), kSand);
        b.raiseFill(rect(452, 248, 120, 64, 12), 0.8);
        b.grooveFill(circle({512, 278}, 20), 0.9);
        b.part(rect(220, 296, 584, 168, 34), kSand);
        b.grooveStroke(line({236, 322}, {788, 322}), 3, 0.8);
        b.grooveStroke(line({236, 440}, {788, 440}), 3, 0.8);
        // A leather belt with loops, holes and a brass buckle.
        b.print(rect(222, 340, 580, 80, 6), kBrown);
        stitches(b, line({228, 348}, {796, 348}));
        stitches(b, line({228, 412}, {796, 412}));
        // The loops are centred 182 either side of x = 512 and reach 8 units past the belt at its
        // top and bottom edges.
        for (double x : {330.0, 694.0})
            b.print(rect(x - 12, 332, 24, 96, 4), QColor(60, 38, 24));
        for (int i = 0; i < 4; ++i)
            b.print(circle({584.0 + i * 24, 380}, 4.5), QColor(34, 22, 14));
        b.printStroke(rect(470, 332, 84, 96, 12), kBrass, 11);
        b.printStroke(line({512, 338}, {540, 380}), kBrass, 6);
        // The raise covers the whole buckle rectangle and not just its frame, so the belt seen
        // through it lifts by the same 0.45 * 4 = 1.8 units.
        b.raiseFill(rect(470, 332, 84, 96, 12), 0.45);
        b.print(polygon({{240, 440}, {784, 440}, {780, 458}, {244, 458}}, 6), kOrange);
    }
    Relief r;
    r.bevel = 18;
    r.domeReach = 70;
    Look l = lookFor(15, 80, 200, {620, 300});
    l.shadowDarkness = 0.28;
    l.gradientStrength = 0.4;
    return renderPhoto(c, r, l);
}

QImage crotchPhoto() {
    Canvas c(kW, kH);
    {
        Brushes b(c, {512, 384}, -2);
        b.part(rect(336, 198, 352, 64, 18), kSand);
        b.part(polygon({{370, 240}, {654, 240}, {634, 540}, {512, 590}, {390, 540}}, 30), kSand);
        b.grooveStroke(line({348, 250}, {676, 250}), 3, 0.8);
        // The socket the legs clip onto, with a raised ring.
        b.raiseFill(circle({512, 392}, 84), 0.6);
        b.grooveStroke(circle({512, 392}, 84), 4, 0.8);
        // The raise here is only 0.6, so the socket ends below the surface around it: 4 * 0.6 -
        // 3.5 = -1.1, while the ring stays 2.4 above.
        b.grooveFill(circle({512, 392}, 46), 1.0);
        b.grooveFill(circle({512, 392}, 34), 1.0);
        b.grooveFill(rect(490, 200, 44, 30, 6), 0.7);
        // Seam print and a small triangle mark.
        b.printStroke(polyline({{380, 300}, {440, 470}, {512, 560}, {584, 470}, {644, 300}}),
                      kBrown, 6);
        stitches(b, polyline({{396, 296}, {452, 462}, {512, 540}, {572, 462}, {628, 296}}));
        b.print(polygon({{498, 500}, {526, 500}, {512, 524}}, 2), kOrange);
        b.print(rect(338, 200, 348, 22, 10), kBrown);
    }
    Relief r;
    r.bevel = 16;
    r.domeReach = 110;
    Look l = lookFor(16, 250, 100, {500, 150});
    l.shadowDarkness = 0.3;
    // The shadow edge fades across twice this value, from 180 pixels before the line through
    // shadowPoint to 180 past it.
    l.shadowSoftness = 180;
    return renderPhoto(c, r, l);
}

// Both feet use the same drawing. The mirror flag flips the right one about x = 512 before it is
// tilted, so the coordinates below describe the left foot, with its toe to the right.
QImage footPhoto(bool right) {
    Canvas c(kW, kH);
    {
        Brushes b(c, {512, 400}, right ? -4 : 5, right);
        // A boot in side view: shaft, heel and rounded toe.
        QPainterPath boot;
        // Runs from the top back corner down the front to the toe, then along the bottom and up
        // the heel; closeSubpath adds the straight back edge from (290, 430) to (300, 200).
        boot.moveTo(300, 200);
        boot.lineTo(520, 200);
        boot.cubicTo(536, 300, 560, 340, 660, 380);
        boot.cubicTo(760, 420, 790, 480, 780, 560);
        boot.lineTo(250, 560);
        boot.cubicTo(246, 500, 270, 460, 290, 430);
        boot.closeSubpath();
        b.part(boot, kBoot);
        b.part(rect(240, 530, 548, 70, 22), kSole);
        b.grooveStroke(line({252, 534}, {778, 534}), 4, 1.0);
        for (int i = 0; i < 14; ++i)
            b.grooveStroke(line({268.0 + i * 37, 568}, {268.0 + i * 37, 598}), 7, 0.8);
        // At its top the cuff runs 8 units past the shaft on both sides, so the blurred edge of
        // the raise falls off the part and the rise holds up to the silhouette.
        b.raiseFill(rect(292, 200, 236, 40, 12), 0.8); // cuff
        b.grooveStroke(line({296, 240}, {524, 240}), 3, 0.8);
        // Toe cap and heel counter.
        QPainterPath toe(QPointF(640, 372));
        toe.cubicTo(610, 430, 610, 490, 620, 532);
        b.grooveStroke(toe, 3, 0.6);
        stitches(b, toe.translated(-12, 0));
        QPainterPath heel(QPointF(262, 420));
        heel.cubicTo(330, 400, 380, 440, 384, 532);
        b.grooveStroke(heel, 3, 0.5);
        stitches(b, line({252, 522}, {776, 522}));
        // Laces and a pull tab.
        for (int i = 0; i < 4; ++i) {
            // Each crossing moves 22 right and 28 down, from (482, 262) to (548, 346), to follow
            // the slope of the instep.
            const QPointF a(482.0 + i * 22, 262.0 + i * 28);
            b.printStroke(line(a + QPointF(-14, -10), a + QPointF(14, 10)), kCream, 5);
            b.printStroke(line(a + QPointF(-14, 10), a + QPointF(14, -10)), kCream, 5);
        }
        b.print(rect(280, 204, 16, 90, 5), kOrange);
        b.print(polygon({{300, 250}, {500, 250}, {496, 262}, {304, 262}}), kBrown);
    }
    Relief r;
    r.bevel = 16;
    r.domeReach = 90;
    Look l = right ? lookFor(18, 20, 140, {700, 520}) : lookFor(17, 160, -40, {260, 240});
    l.shadowDarkness = right ? 0.35 : 0.28;
    // Exposure scales the whole picture, backdrop included, and here lifts the dark boot.
    l.exposure = 1.1;
    return renderPhoto(c, r, l);
}

} // namespace gen
