#include "sidebar/switch_row.h"

#include "elided_label.h"
#include "palette.h"
#include "sidebar/sidebar_blocks.h"
#include "sidebar/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veltrane {

SwitchRow::SwitchRow(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The title is cut and the subtitle wraps, rather than widening the sidebar past its column.
    texts->addWidget(elidedLabel(title, palette::text, 13, QFont::Normal, this));
    subtitle_ = smallText(subtitle, palette::faintText, this);
    subtitle_->setWordWrap(true);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    switch_ = new ToggleSwitch(this);
    switch_->setObjectName(QStringLiteral("Switch:") + title);
    switch_->setAccessibleName(title);
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (onToggled)
            onToggled(on);
    });
    row->addWidget(switch_);
}

void SwitchRow::setValue(bool on) {
    const QSignalBlocker block(switch_);
    switch_->setChecked(on);
}

void SwitchRow::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
}

QString SwitchRow::subtitle() const {
    return subtitle_->text();
}

void SwitchRow::mouseReleaseEvent(QMouseEvent* e) {
    // The whole row toggles, as a list tile does.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        switch_->toggle();
}

} // namespace veltrane
