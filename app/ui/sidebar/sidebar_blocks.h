#pragma once
// The studio's small text blocks: section titles, subheads and labels in the palette's colours.
// The sidebar's widgets (panel, chip, slider row, switch row) have files of their own.
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QVariantAnimation>
#include <functional>

class QVBoxLayout;

namespace veltrane {

class StudioSlider;
class ToggleSwitch;

// "Quick presets" reads QUICK PRESETS, bold, muted, slightly spaced.
QLabel* sectionTitle(const QString& title, QWidget* parent = nullptr);

// A row with a semi-bold muted title and a small faint note at its right.
QWidget* subhead(const QString& title, const QString& note, QWidget* parent = nullptr);

QLabel* smallText(const QString& text, const QColor& colour, QWidget* parent = nullptr);

// A label in one of the palette's colours at a pixel size and weight.
QLabel* textLabel(const QString& text, const QColor& colour, int pixelSize, QFont::Weight weight,
                  QWidget* parent = nullptr);

} // namespace veltrane
