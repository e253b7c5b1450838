#include "sidebar/example_grid.h"

#include <algorithm>

namespace veltrane {
namespace {
constexpr int kColumns = 3;
constexpr int kSpacing = 7;
} // namespace

ExampleGrid::ExampleGrid(std::span<const ExampleAsset> examples, QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const ExampleAsset& e : examples) {
        auto* tile = new ExampleTile(e, this);
        connect(tile, &QAbstractButton::clicked, this, [this, &e] { Q_EMIT exampleClicked(e); });
        tiles_.push_back(tile);
    }
}

void ExampleGrid::setSelectedPath(const QString& path) {
    for (ExampleTile* t : tiles_)
        t->setSelected(t->example().pathText() == path);
}

int ExampleGrid::heightForWidth(int w) const {
    const int rows = (int(tiles_.size()) + kColumns - 1) / kColumns;
    const int side = (w - (kColumns - 1) * kSpacing) / kColumns;
    return rows * side + std::max(0, rows - 1) * kSpacing;
}

QSize ExampleGrid::sizeHint() const {
    return {300, heightForWidth(300)};
}

void ExampleGrid::resizeEvent(QResizeEvent*) {
    place();
}

void ExampleGrid::place() {
    const int side = (width() - (kColumns - 1) * kSpacing) / kColumns;
    for (int i = 0; i < int(tiles_.size()); ++i) {
        const int row = i / kColumns, col = i % kColumns;
        tiles_[i]->setGeometry(col * (side + kSpacing), row * (side + kSpacing), side, side);
    }
}

} // namespace veltrane
