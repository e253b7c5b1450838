#include "stage/tab_strip.h"

#include "palette.h"
#include "sidebar/flow_layout.h"
#include "stage/stage_display.h"

#include <QPainter>

namespace veltrane {

TabStrip::TabStrip(QWidget* parent)
    : QWidget(parent) {
    // The tabs wrap onto a second line in a narrow window rather than cut their labels.
    auto* row = new FlowLayout(this, 2);
    row->setContentsMargins(4, 4, 4, 4);
    for (int i = 0; i < kTabCount; ++i) {
        buttons_[i] = new TabButton(tabLabel(Tab(i)), this);
        buttons_[i]->setObjectName(QStringLiteral("Tab%1").arg(i));
        buttons_[i]->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(buttons_[i]->text()).arg(i + 1));
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, i] { Q_EMIT tabClicked(i); });
        row->addWidget(buttons_[i]);
    }
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TabStrip::setActive(int index) {
    for (int i = 0; i < kTabCount; ++i)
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
