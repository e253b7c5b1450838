#include "sidebar/panel.h"

#include "palette.h"
#include "sidebar/sidebar_blocks.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrane {

Panel::Panel(const QString& title, const QString& trailing, QWidget* parent)
    : QFrame(parent)
    , title_(title) {
    setObjectName(QStringLiteral("Panel"));
    setStyleSheet(QStringLiteral("QFrame#Panel { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(palette::background.name(), palette::border.name()));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 12, 14, 14);
    column_->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(sectionTitle(title, this), 1);
    if (!trailing.isEmpty())
        header->addWidget(smallText(trailing, palette::faintText, this));
    column_->addLayout(header);
}

void Panel::add(QWidget* child) {
    column_->addWidget(child);
}
void Panel::addSpacing(int pixels) {
    column_->addSpacing(pixels);
}

} // namespace veltrane
