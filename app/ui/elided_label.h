#pragma once
// A one-line label for texts that may not fit (file names, captions): it shows as much of the text
// as its width allows, cut with "…" (in the middle unless told otherwise, so that a file name keeps
// its ending), and never asks for more width than its layout gives it. The whole text is its
// tooltip while it is cut. A text may come in two parts, of which only the first is cut: a name
// and the sizes after it.
#include <QLabel>

namespace veltrane {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    // Hides QLabel::setText: the label keeps the whole text and shows what fits.
    void setText(const QString& text);
    // `cut` shortened to what the room leaves after `kept`, which is shown whole while it fits.
    void setText(const QString& cut, const QString& kept);
    QString fullText() const { return full_; }
    void setElideMode(Qt::TextElideMode mode);
    bool elided() const { return QLabel::text() != full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void refit();
    QString full_;
    QString kept_; // the ending of full_ that is not cut
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
};

} // namespace veltrane
