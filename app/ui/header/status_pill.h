#pragma once
// The header's status pill: whether work runs and which image is loaded.
#include <QColor>
#include <QString>
#include <QWidget>

namespace veltrane {

struct StudioFields;

struct PillLook {
    QString text;
    bool active = false;
    QColor dot, textColour, fill, border;
};

// Building the normal map wins over any other busy text, and the image name shows only when idle.
PillLook statusPillLook(const StudioFields& f);

class StatusPill : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 280;
    explicit StatusPill(QWidget* parent = nullptr);
    void setLook(const PillLook& look);
    const PillLook& look() const { return look_; }
    QString displayedText() const; // after eliding to the pill's width
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PillLook look_;
};

} // namespace veltrane
