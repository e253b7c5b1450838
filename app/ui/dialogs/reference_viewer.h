#pragma once
// The reference viewer: an example's bundled normal map, centred on the window and kept clear of
// its edges.
#include <QDialog>

namespace veltrane {

struct ExampleAsset;

class ReferenceViewer : public QDialog {
    Q_OBJECT
public:
    ReferenceViewer(const ExampleAsset& example, QWidget* parent);

private:
    // The image scaled into `limit`, its corners rounded.
    void addImage(const ExampleAsset& example, QSize limit, qreal dpr);
};

} // namespace veltrane
