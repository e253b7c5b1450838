#pragma once
// A grid of example tiles, three to a row.
#include "sidebar/example_tile.h"

#include <QWidget>
#include <span>
#include <vector>

namespace veltrane {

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
