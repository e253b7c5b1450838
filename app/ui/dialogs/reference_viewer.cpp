#include "dialogs/reference_viewer.h"

#include "elided_label.h"
#include "examples.h"
#include "palette.h"
#include "sidebar/sidebar_blocks.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrane {

ReferenceViewer::ReferenceViewer(const ExampleAsset& example, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ReferenceViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    const QString title = example.labelText() + QStringLiteral(" \u2014 reference");
    setWindowTitle(title);
    setStyleSheet(QStringLiteral("QDialog#ReferenceViewer { background: %1; border: 1px "
                                 "solid %2; border-radius: 14px; }")
                      .arg(palette::raised.name(), palette::control.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    auto* heading = elidedLabel(title, palette::text, 15, QFont::DemiBold, this);
    heading->setObjectName(QStringLiteral("ReferenceTitle"));
    top->addWidget(heading, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("ReferenceClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    top->addWidget(close);
    column->addLayout(top);

    // The content is at most 620 × 660 and the viewer keeps 24 from the window's edges; the
    // image takes what the margins, the title and the caption leave.
    constexpr int kEdge = 24;
    QWidget* window = parent->window();
    const QMargins margins = column->contentsMargins();
    const QSize room = window->size() - QSize(2 * kEdge, 2 * kEdge);
    const QSize limit(std::max(1, std::min(620, room.width() - margins.left() - margins.right())),
                      std::max(1, std::min(660, room.height() - margins.top() - margins.bottom()) -
                                      80)); // 80: the title, the caption and their gaps
    setMaximumSize(room);
    addImage(example, limit, parent->devicePixelRatioF());
    auto* caption = textLabel(QStringLiteral("Bundled reference normal map."), palette::faintText,
                              11, QFont::Normal, this);
    caption->setObjectName(QStringLiteral("ReferenceCaption"));
    column->addWidget(caption);
    // Centred on the window, so its margins are kept whatever the window's size.
    adjustSize();
    QRect placed(QPoint(), size());
    placed.moveCenter(QRect(window->mapToGlobal(QPoint()), window->size()).center());
    move(placed.topLeft());
}

void ReferenceViewer::addImage(const ExampleAsset& example, QSize limit, qreal dpr) {
    QImageReader reader(QStringLiteral(":/") + example.pathText());
    QSize size = reader.size();
    if (size.isValid() && (size.width() > limit.width() || size.height() > limit.height()))
        size.scale(limit, Qt::KeepAspectRatio);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("ReferenceImage"));
    if (size.isValid())
        reader.setScaledSize(size * dpr);
    QImage img = reader.read();
    if (!img.isNull()) {
        QPixmap rounded(img.size());
        rounded.fill(Qt::transparent);
        QPainter p(&rounded);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rounded.rect()), 10 * dpr, 10 * dpr);
        p.setClipPath(clip);
        p.drawImage(0, 0, img);
        p.end();
        rounded.setDevicePixelRatio(dpr);
        image->setPixmap(rounded);
    }
    image->setAlignment(Qt::AlignCenter);
    static_cast<QVBoxLayout*>(layout())->addWidget(image, 1);
}

} // namespace veltrane
