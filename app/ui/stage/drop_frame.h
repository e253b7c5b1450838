#pragma once
// The stage's answer to a drag over the window: a highlighted frame with what a drop would do,
// in the accent colour when it would open an image, in the error colour when it would not.
#include <QWidget>

namespace veltrane {

class DropFrame : public QWidget {
    Q_OBJECT
public:
    explicit DropFrame(QWidget* parent = nullptr);
    void showFor(const QString& caption, bool accepts);
    QString caption() const { return caption_; }
    // The caption as painted: cut in the middle when the frame is too narrow for it.
    QString displayedCaption() const;
    bool accepts() const { return accepts_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont captionFont() const;
    QRectF box() const { return QRectF(rect()).adjusted(3, 3, -3, -3); }
    QString caption_;
    bool accepts_ = true;
};

} // namespace veltrane
