/*
 * Builds the sidebar's parts: styled labels, a foldable heading, a titled panel, a selectable
 * chip, and rows that pair text with a slider or a switch. The heading and the chip paint
 * themselves from their current state, so a change of state has to lead to a repaint. The two rows
 * pass user input out through the onChanged and onToggled callbacks. Their setValue goes the other
 * way and blocks the control's signals, so showing a value does not call the callback.
 */
#include "sidebar_blocks.h"

#include "elided_label.h"
#include "palette.h"
#include "studio_slider.h"
#include "toggle_switch.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace veltrane {
namespace {

// Changes a copy of the label's own palette, so its other colour roles stay as they were.
void colourText(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace

namespace {
void styleLabel(QLabel* l, const QColor& colour, int pixelSize, QFont::Weight weight) {
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    l->setFont(f);
    colourText(l, colour);
}
} // namespace

QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, QFont::Weight weight,
                  QWidget* parent) {
    auto* l = new QLabel(text, parent);
    styleLabel(l, colour, pixelSize, weight);
    return l;
}

ElidedLabel* elidedLabel(const QString& text, const QColor& colour, int pixelSize,
                         QFont::Weight weight, QWidget* parent) {
    auto* l = new ElidedLabel(parent);
    styleLabel(l, colour, pixelSize, weight);
    l->setText(text);
    return l;
}

QLabel* smallText(const QString& text, const QColor& colour, QWidget* parent) {
    return textLabel(text, colour, 11, QFont::Normal, parent);
}

QLabel* sectionTitle(const QString& title, QWidget* parent) {
    auto* l = new QLabel(title.toUpper(), parent);
    QFont f = l->font();
    f.setPixelSize(11);
    f.setBold(true);
    // Absolute spacing adds 0.8 pixels after each letter, whatever the font size.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    l->setFont(f);
    colourText(l, palette::mutedText);
    return l;
}

FoldingSubhead::FoldingSubhead(const QString& title, const QString& note, QWidget* parent)
    : QAbstractButton(parent)
    , note_(note) {
    setText(title);
    // Must come before setChecked, which does nothing on a button that is not checkable. The
    // heading starts unfolded, and the signal this sends goes out before a creator can connect to
    // it.
    setCheckable(true);
    setChecked(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Show or hide these examples"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // the note gives way, not the list
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    setFont(f);
}

// The 100 pixels leave room for the chevron, the gap and some of the note. The note itself is not
// measured, as painting shortens it to fit.
QSize FoldingSubhead::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 100, fontMetrics().height() + 10};
}

// Lets a layout squeeze the heading far below its text width; paintEvent then cuts the note and,
// if need be, the title.
QSize FoldingSubhead::minimumSizeHint() const {
    return {60, sizeHint().height()};
}

void FoldingSubhead::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    // The chevron points down while the content shows, right while it is folded away.
    QPainterPath chevron;
    if (isChecked()) {
        chevron.moveTo(1, cy - 1.5);
        chevron.lineTo(4, cy + 1.5);
        chevron.lineTo(7, cy - 1.5);
    } else {
        chevron.moveTo(2.5, cy - 3);
        chevron.lineTo(5.5, cy);
        chevron.lineTo(2.5, cy + 3);
    }
    p.setPen(QPen(palette::mutedText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chevron);
    QFont noteFont = font();
    noteFont.setPixelSize(11);
    noteFont.setWeight(QFont::Normal);
    // When space is short the note gives way before the title does.
    constexpr int kTitleX = 12, kGap = 6;
    // The note gets what the title leaves. At width 200 with a title of 120 that is 200 - 12 - 120
    // - 6 = 62 pixels; a note of 80 first drops to the 10 pixel font and is then elided to 62.
    const int titleWidth = fontMetrics().horizontalAdvance(text());
    if (QFontMetrics(noteFont).horizontalAdvance(note_) > width() - kTitleX - titleWidth - kGap)
        noteFont.setPixelSize(10);
    const QFontMetrics noteMetrics(noteFont);
    const QString note = noteMetrics.elidedText(note_, Qt::ElideRight,
                                                std::max(0, width() - kTitleX - titleWidth - kGap));
    // Measured after eliding, so the title's rectangle takes up whatever the shortened note does
    // not use.
    const int noteWidth = noteMetrics.horizontalAdvance(note);
    const QRect titleRect(kTitleX, 0, std::max(0, width() - kTitleX - noteWidth - kGap), height());
    p.setPen(palette::mutedText);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, titleRect.width()));
    // Set only after the title is drawn, because the title was measured with the widget's own
    // font.
    p.setFont(noteFont);
    p.setPen(palette::faintText);
    p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, note);
    if (hasFocus()) {
        p.setPen(QPen(palette::accentLight, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

Panel::Panel(const QString& title, const QString& trailing, QWidget* parent)
    : QFrame(parent)
    , title_(title) {
    setObjectName(QStringLiteral("Panel"));
    // The object name keeps the rule to the panel itself. A plain QFrame selector would also give
    // the labels inside a background and border, since QLabel is a QFrame.
    setStyleSheet(QStringLiteral("QFrame#Panel { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(palette::background.name(), palette::border.name()));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 12, 14, 14);
    column_->setSpacing(8);
    auto* header = new QHBoxLayout;
    // The stretch of 1 gives the title the spare width and pushes the trailing text to the right
    // edge.
    header->addWidget(sectionTitle(title, this), 1);
    if (!trailing.isEmpty())
        header->addWidget(smallText(trailing, palette::faintText, this));
    column_->addLayout(header);
}

// The layout makes the child a child widget of the panel, which then deletes it along with itself.
void Panel::add(QWidget* child) {
    column_->addWidget(child);
}
void Panel::addSpacing(int pixels) {
    column_->addSpacing(pixels);
}

Chip::Chip(const QString& label, QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    setFont(f);
    rippleAnim_.setDuration(350);
    rippleAnim_.setStartValue(0.0);
    rippleAnim_.setEndValue(1.0);
    // Each tick stores the progress, 0 to 1, and repaints; paintEvent takes both the size and the
    // fade of the ripple from it.
    connect(&rippleAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        ripple_ = v.toDouble();
        update();
    });
    // The last tick leaves ripple_ at 1, so it is reset here to make paintEvent skip the ripple
    // until the next press.
    connect(&rippleAnim_, &QVariantAnimation::finished, this, [this] {
        ripple_ = 0;
        update();
    });
}

void Chip::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

QSize Chip::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 26, 30};
}

void Chip::mousePressEvent(QMouseEvent* e) {
    rippleCentre_ = e->position();
    // start() does nothing while the animation runs, so without the stop a quick second press
    // would not restart the ripple.
    rippleAnim_.stop();
    rippleAnim_.start();
    QAbstractButton::mousePressEvent(e);
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 pixel outline falls on whole pixels and stays inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    p.setPen(QPen(selected_ ? palette::accentBorder : palette::control, 1));
    p.setBrush(selected_ ? palette::accentFill : palette::surface);
    p.drawRoundedRect(r, radius, radius);
    if (ripple_ > 0) {
        // Keeps the growing circle within the rounded outline; clipping goes off again before the
        // focus ring and text are drawn.
        QPainterPath clip;
        clip.addRoundedRect(r, radius, radius);
        p.setClipPath(clip);
        QColor ink = palette::accentLight;
        ink.setAlphaF(0.22 * (1 - ripple_));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The full diagonal covers the chip from wherever it was pressed. A 40 × 30 chip has a
        // diagonal of 50, so halfway through the radius is 25 and the ink's opacity 0.11.
        const double reach = std::hypot(width(), height()) * ripple_;
        p.drawEllipse(rippleCentre_, reach, reach);
        p.setClipping(false);
    }
    if (hasFocus()) {
        p.setPen(QPen(palette::accentLight, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius, radius);
    }
    p.setPen(selected_ ? palette::accentLight : palette::mutedText);
    p.drawText(rect(), Qt::AlignCenter, text());
}

SliderRow::SliderRow(const QString& label, double min, double max, int divisions, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , min_(min)
    , max_(max)
    , divisions_(divisions) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);
    text_ = new QLabel(this);
    QFont f = text_->font();
    f.setPixelSize(12);
    text_->setFont(f);
    colourText(text_, palette::text);
    column->addWidget(text_);
    slider_ = new StudioSlider(this);
    slider_->setObjectName(QStringLiteral("Slider:") + label);
    // The slider counts whole steps from 0 to `divisions`; stepValue and setValue convert between
    // steps and real values.
    slider_->setRange(0, divisions);
    // A tenth of the range, but at least one step: 20 divisions give 2, while 5 would give 0 and
    // is raised to 1.
    slider_->setPageStep(std::max(1, divisions / 10));
    // onChanged is looked up at each change, so it may be set after construction or left empty.
    // The label is not touched here; setValue writes it.
    connect(slider_, &QSlider::valueChanged, this, [this](int k) {
        if (onChanged)
            onChanged(stepValue(k));
    });
    column->addWidget(slider_);
}

// Shows `valueText` as given and moves the handle to the nearest step, so the two can differ
// slightly. With a range of 0 to 10 in 20 divisions, 2.6 gives 0.26 × 20 = 5.2, step 5. Values
// outside the range stop at its ends; max_ must differ from min_, as their difference is the
// divisor.
void SliderRow::setValue(double value, const QString& valueText) {
    text_->setText(QStringLiteral("%1: %2").arg(label_, valueText));
    const double t = std::clamp((value - min_) / (max_ - min_), 0.0, 1.0);
    // Without this the move would call onChanged with the rounded step value, as if the user had
    // dragged the handle.
    const QSignalBlocker block(slider_);
    slider_->setValue(int(std::lround(t * divisions_)));
}

QString SliderRow::text() const {
    return text_->text();
}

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
    // Runs for any toggle of the switch, including one made by a click elsewhere on the row.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (onToggled)
            onToggled(on);
    });
    row->addWidget(switch_);
}

void SwitchRow::setValue(bool on) {
    // Keeps a value set from code from coming back through onToggled.
    const QSignalBlocker block(switch_);
    switch_->setChecked(on);
}

void SwitchRow::setSubtitle(const QString& subtitle) {
    subtitle_->setText(subtitle);
}

QString SwitchRow::subtitle() const {
    return subtitle_->text();
}

// A release outside the row does nothing, so dragging off it cancels the click. toggle() sends the
// switch's toggled signal, which is how onToggled gets called from here.
void SwitchRow::mouseReleaseEvent(QMouseEvent* e) {
    // The whole row toggles, as a list tile does.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        switch_->toggle();
}

} // namespace veltrane
