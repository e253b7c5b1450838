#include "stage/empty_stage.h"

#include "main_screen_state.h"
#include "palette.h"
#include "sidebar/sidebar_blocks.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {
namespace {

// A texture glyph: a tilted tile with a sheen.
QPixmap textureIcon(int size, const QColor& colour, qreal dpr) {
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF r(4, 4, size - 8, size - 8);
    p.drawRoundedRect(r, 5, 5);
    for (int i = 1; i <= 2; ++i) {
        const double t = i / 3.0;
        p.drawLine(QPointF(r.left() + r.width() * t, r.top()),
                   QPointF(r.left(), r.top() + r.height() * t));
        p.drawLine(QPointF(r.right(), r.top() + r.height() * (1 - t)),
                   QPointF(r.left() + r.width() * (1 - t), r.bottom()));
    }
    return pm;
}

} // namespace

EmptyStage::EmptyStage(MainScreenState& state, qreal dpr) {
    setObjectName(QStringLiteral("EmptyStage"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(textureIcon(36, palette::accentLight, dpr));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Load a texture to begin"), palette::text, 15,
                                QFont::DemiBold, this),
                      0, Qt::AlignHCenter);
    column->addWidget(textLabel(QStringLiteral("Pick an example in the sidebar or load your own "
                                               "image"),
                                palette::mutedText, 12, QFont::Normal, this),
                      0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* load = new QPushButton(QStringLiteral("Load brick example"), this);
    load->setObjectName(QStringLiteral("LoadBrickExample"));
    load->setCursor(Qt::PointingHandCursor);
    connect(load, &QPushButton::clicked, this, [&state] { state.openExample(kBrickExample); });
    column->addWidget(load, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace veltrane
