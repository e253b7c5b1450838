#include "tab_strip.h"

#include "palette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace veltrane {

TabStrip::TabStrip(QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    static const char* labels[] = {"Normal map", "Material preview", "3D light preview",
                                   "Height / displacement"};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new TabButton(QString::fromUtf8(labels[i]), this);
        buttons_[i]->setObjectName(QStringLiteral("Tab%1").arg(i));
        buttons_[i]->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(buttons_[i]->text()).arg(i + 1));
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, i] { Q_EMIT tabClicked(i); });
        row->addWidget(buttons_[i]);
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TabStrip::setActive(int index) {
    for (int i = 0; i < 4; ++i)
        buttons_[i]->setSelected(i == index);
}

void TabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette::border, 1));
    p.setBrush(palette::surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

} // namespace veltrane
