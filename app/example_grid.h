#pragma once
// A grid of example tiles, three to a row: the image cover-scaled, its label over a dark
// gradient, a "REF" tag on reference maps, and an accent border and glow on the selected one.
#include "examples.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QImage>
#include <QWidget>
#include <span>
#include <vector>

namespace veltrane {

class ExampleTile : public QAbstractButton {
    Q_OBJECT
public:
    ExampleTile(const ExampleAsset& example, QWidget* parent = nullptr);
    const ExampleAsset& example() const { return example_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // The caption as drawn, elided to the tile's width.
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

class ExampleGrid : public QWidget {
    Q_OBJECT
public:
    ExampleGrid(std::span<const ExampleAsset> examples, QWidget* parent = nullptr);
    void setSelectedPath(const QString& path);
    const std::vector<ExampleTile*>& tiles() const { return tiles_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
Q_SIGNALS:
    void exampleClicked(const ExampleAsset& example);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    std::vector<ExampleTile*> tiles_;
};

} // namespace veltrane
