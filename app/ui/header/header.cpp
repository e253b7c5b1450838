#include "header/header.h"

#include "header/status_pill.h"
#include "palette.h"
#include "sidebar/sidebar_blocks.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace veltrane {

Header::Header(QWidget* parent)
    : QWidget(parent) {
    QWidget* header = this;
    setObjectName(QStringLiteral("Header"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#Header { background: %1; border-bottom: 1px solid "
                                 "%2; }")
                      .arg(palette::background.name(), palette::border.name()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);

    auto* logo = new QSvgWidget(QStringLiteral(":/assets/favicon.svg"), header);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setFixedSize(36, 36);
    logo->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
    auto* glow = new QGraphicsDropShadowEffect(logo);
    glow->setColor(
        QColor(palette::accent.red(), palette::accent.green(), palette::accent.blue(), 110));
    glow->setBlurRadius(18);
    glow->setOffset(0, 3);
    logo->setGraphicsEffect(glow);
    row->addWidget(logo);
    addTitles(row);
    row->addStretch(1);

    pill_ = new StatusPill(header);
    row->addWidget(pill_);

    auto* tutorial = new QPushButton(QStringLiteral("Tutorial"), header);
    tutorial->setObjectName(QStringLiteral("TutorialButton"));
    tutorial->setProperty("variant", QStringLiteral("outlined"));
    tutorial->setCursor(Qt::PointingHandCursor);
    tutorial->setToolTip(QStringLiteral("A quick tour of the studio"));
    connect(tutorial, &QPushButton::clicked, this, &Header::tourRequested);
    row->addWidget(tutorial);
}

void Header::addTitles(QHBoxLayout* row) {
    QWidget* header = this;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = textLabel(QStringLiteral("Veltrane"), palette::text, 17, QFont::Bold, header);
    title->setObjectName(QStringLiteral("Title"));
    texts->addWidget(title);
    auto* subtitleRow = new QHBoxLayout;
    subtitleRow->setSpacing(8);
    auto* subtitle = textLabel(QStringLiteral("PBR generator & 3D light preview"),
                               palette::mutedText, 12, QFont::Normal, header);
    subtitle->setObjectName(QStringLiteral("Subtitle"));
    subtitleRow->addWidget(subtitle);
    auto* badge =
        textLabel(QStringLiteral("Qt"), palette::accentLight, 10, QFont::DemiBold, header);
    badge->setObjectName(QStringLiteral("ToolkitBadge"));
    badge->setStyleSheet(
        QStringLiteral("QLabel#ToolkitBadge { background: %1; border: 1px solid %2; "
                       "border-radius: 4px; padding: 0px 6px; }")
            .arg(QStringLiteral("rgba(99,102,241,0.14)"), QStringLiteral("rgba(99,102,241,0.5)")));
    subtitleRow->addWidget(badge);
    subtitleRow->addStretch(1);
    texts->addLayout(subtitleRow);
    row->addLayout(texts);
}

void Header::refresh(const StudioFields& f) {
    pill_->setLook(statusPillLook(f));
}

} // namespace veltrane
