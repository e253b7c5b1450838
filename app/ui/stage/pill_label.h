#pragma once
// A one-line label on a rounded pill: the stage's render badge.
#include <QColor>
#include <QWidget>

namespace veltrane {

class PillLabel : public QWidget {
    Q_OBJECT
public:
    PillLabel(QColor text, QColor fill, QColor border, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // The widest the pill may be; a longer text is cut in the middle with "…".
    void setRoom(int width);
    QString displayedText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void fit();
    QString text_;
    int room_ = QWIDGETSIZE_MAX;
    QColor textColour_, fill_, border_;
};

} // namespace veltrane
