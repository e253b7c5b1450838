#pragma once
// One example tile: the image cover-scaled, its label over a dark gradient, a "REF" tag on
// reference maps, and an accent border and glow when selected.
#include "examples.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QImage>

namespace veltrane {

class ExampleTile : public QAbstractButton {
    Q_OBJECT
public:
    ExampleTile(const ExampleAsset& example, QWidget* parent = nullptr);
    const ExampleAsset& example() const { return example_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // The caption as drawn: one line, or two split at a space when one is too narrow.
    QString displayedLabel() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return w; }
    QSize sizeHint() const override { return {96, 96}; }
    // The shipped thumbnail of the image at `path`: thumbnails/<name>.jpg beside it.
    static QString thumbnailPath(const QString& path);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static QImage decodeThumbnail(const QString& path);
    const ExampleAsset& example_;
    QImage thumb_; // the asset decoded once at thumbnail size
    QFutureWatcher<QImage> thumbWatcher_;
    bool selected_ = false;
};

} // namespace veltrane
