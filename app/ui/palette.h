#pragma once
// The studio's colours by role; every widget names colours through these.
#include <QColor>

namespace veltrane::palette {

inline QColor argb(unsigned v) {
    return QColor::fromRgba(v);
}

inline const QColor background = argb(0xFF0D0E11);
inline const QColor surface = argb(0xFF14161B);
inline const QColor raised = argb(0xFF1B1E25);
inline const QColor border = argb(0xFF262A33);
inline const QColor control = argb(0xFF343945);
inline const QColor accent = argb(0xFF6366F1);
inline const QColor accentLight = argb(0xFF818CF8);
inline const QColor text = argb(0xFFE7E9EE);
inline const QColor mutedText = argb(0xFF8B909D);
inline const QColor faintText = argb(0xFF626875);
inline const QColor error = argb(0xFFCF6679);
inline const QColor readyGreen = argb(0xFF34D399);
inline const QColor white = argb(0xFFFFFFFF);
inline const QColor black = argb(0xFF000000);

// The keyboard focus ring: light enough to stand 3:1 against the accent fill as well as the dark
// surfaces, and unlike any selection, which the accent shows.
inline const QColor focusRing = argb(0xFFC7D2FE);

// Tints used by active pills, chips and halos.
inline const QColor accentHalo = argb(0x336366F1);   // 20 %
inline const QColor accentFill = argb(0x246366F1);   // about 14 %
inline const QColor accentBorder = argb(0x806366F1); // half

} // namespace veltrane::palette
