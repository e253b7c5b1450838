#include "stage/busy_veil.h"

#include "palette.h"
#include "stage/spinner.h"

#include <QPainter>
#include <QVBoxLayout>

namespace veltrane {

BusyVeil::BusyVeil(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    spinner_ = new Spinner(this, 32);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("VeilText"));
    label_->setAlignment(Qt::AlignCenter);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, palette::text);
    label_->setPalette(pal);
    column->addWidget(label_);
    column->addStretch(1);
}

void BusyVeil::setText(const QString& text) {
    label_->setText(text);
}

void BusyVeil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(0xE60A0B0E));
}

} // namespace veltrane
