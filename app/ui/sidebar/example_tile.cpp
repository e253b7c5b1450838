#include "example_tile.h"

#include "focus_ring.h"
#include "palette.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace veltrane {
namespace {
constexpr double kRadius = 8;
constexpr double kBand = 4; // round the thumbnail: glow and focus ring

// A caption too long for the tile keeps its last words whole and cuts the first, where labels of
// one set agree ("Minifig foot L" shows as "Mini… foot L", never as "Minifig foo…" twice).
QString fittedCaption(const QString& label, const QFontMetrics& fm, int room) {
    if (fm.horizontalAdvance(label) <= room)
        return label;
    const QStringList words = label.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype k = 1; k < words.size(); ++k) {
        const QString head = words.first(k).join(u' ');
        const QString tail = u' ' + words.sliced(k).join(u' ');
        const int headRoom = room - fm.horizontalAdvance(tail);
        if (headRoom >= fm.horizontalAdvance(head.first(std::min<qsizetype>(2, head.size())) +
                                             QStringLiteral("…")))
            return fm.elidedText(head, Qt::ElideRight, headRoom) + tail;
    }
    return fm.elidedText(label, Qt::ElideMiddle, room);
}

} // namespace

ExampleTile::ExampleTile(const ExampleAsset& example, QWidget* parent)
    : QAbstractButton(parent)
    , example_(example) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(example.labelText());
    setObjectName(QStringLiteral("Tile:") + example.labelText());
    // Sixteen thumbnails would hold the window's start; they decode on the thread pool.
    connect(&thumbWatcher_, &QFutureWatcher<QImage>::finished, this, [this] {
        thumb_ = thumbWatcher_.result();
        update();
    });
    thumbWatcher_.setFuture(QtConcurrent::run(&ExampleTile::decodeThumbnail,
                                              QStringLiteral(":/") + example.pathText()));
}

void ExampleTile::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

QString ExampleTile::thumbnailPath(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/thumbnails/") + info.completeBaseName() +
           QStringLiteral(".jpg");
}

QImage ExampleTile::decodeThumbnail(const QString& path) {
    // The example generator ships a small thumbnail of each example: decoding the full images
    // took most of the start-up's processor time.
    if (QImage small(thumbnailPath(path)); !small.isNull())
        return small;
    // Large enough to cover a tile on a HiDPI screen; decoding straight to it keeps start-up light.
    constexpr int kShortSide = 240;
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        const double scale =
            std::min(1.0, double(kShortSide) / std::min(full.width(), full.height()));
        reader.setScaledSize(QSize(std::max(1, int(full.width() * scale + 0.5)),
                                   std::max(1, int(full.height() * scale + 0.5))));
    }
    return reader.read();
}

QString ExampleTile::displayedLabel() const {
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    return fittedCaption(example_.labelText(), QFontMetrics(f), width() - 12 - 2 * int(kBand));
}

void ExampleTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The thumbnail leaves a band all round: the selection's glow shines there, outside the
    // picture that would hide it, and the focus ring takes the band's outer edge.
    const QRectF r = QRectF(rect()).adjusted(kBand, kBand, -kBand, -kBand);
    if (selected_) {
        p.setPen(Qt::NoPen);
        for (int i = int(kBand) - 1; i >= 1; --i) {
            QColor glow = palette::accent;
            glow.setAlphaF(0.75 / i);
            p.setBrush(glow);
            p.drawRoundedRect(r.adjusted(-i, -i, i, i), kRadius + i, kRadius + i);
        }
    }
    QPainterPath clip;
    clip.addRoundedRect(r, kRadius, kRadius);
    p.save();
    p.setClipPath(clip);
    p.fillRect(r, palette::raised);
    if (!thumb_.isNull()) {
        // Cover the square: the centred square of the thumbnail, scaled.
        const int side = std::min(thumb_.width(), thumb_.height());
        const QRect crop((thumb_.width() - side) / 2, (thumb_.height() - side) / 2, side, side);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r, thumb_, crop);
    }
    // Caption over a gradient from transparent to 85 % black.
    const double captionH = 26;
    QLinearGradient g(0, r.bottom() - captionH, 0, r.bottom());
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor::fromRgba(0xD9000000));
    p.fillRect(QRectF(r.left(), r.bottom() - captionH, r.width(), captionH), g);
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(palette::white);
    p.drawText(QRectF(r.left() + 6, r.bottom() - 18, r.width() - 12, 16),
               Qt::AlignLeft | Qt::AlignVCenter, displayedLabel());
    if (example_.isReference) {
        QFont tf = font();
        tf.setPixelSize(8);
        tf.setWeight(QFont::Black);
        p.setFont(tf);
        const QRectF tag(r.right() - 30, r.top() + 5, 25, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xEB6366F1));
        p.drawRoundedRect(tag, 4, 4);
        p.setPen(palette::white);
        p.drawText(tag, Qt::AlignCenter, QStringLiteral("REF"));
    }
    p.restore();
    p.setBrush(Qt::NoBrush);
    if (selected_) {
        // A solid accent edge over the picture's rim, inside the glow.
        p.setPen(QPen(palette::accent, 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    } else {
        p.setPen(QPen(palette::border, 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }
    if (hasFocus())
        paintFocusRing(p, QRectF(rect()), kRadius + kBand);
}

} // namespace veltrane
