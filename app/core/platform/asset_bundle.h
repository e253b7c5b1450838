#pragma once
// The files shipped inside the application (fragment programs, example images, the logo), read by
// key: "shaders/normal_map.frag", "assets/examples/brick_heightmap.png".
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace veltrane {

class AssetBundle {
public:
    virtual ~AssetBundle() = default;
    // The whole file stored under `key`, or an error naming the key.
    virtual Result<QByteArray> read(const QString& key) = 0;
};

// The assets compiled in as Qt resources: key "a/b" is the resource ":/a/b".
std::unique_ptr<AssetBundle> makeResourceAssetBundle();

} // namespace veltrane
