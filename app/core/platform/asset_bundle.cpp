#include "platform/asset_bundle.h"

#include <QFile>
#include <QFileInfo>

namespace veltrane {
namespace {

class ResourceAssetBundle final : public AssetBundle {
public:
    Result<QByteArray> read(const QString& key) override {
        // A key is a path inside the bundle; anything that could step outside it is not one.
        if (key.isEmpty() || key.startsWith(u'/') || key.startsWith(u':') ||
            key.split(u'/').contains(QStringLiteral("..")))
            return Error{QStringLiteral("invalid asset key \"%1\"").arg(key)};
        QFile file(QStringLiteral(":/") + key);
        if (!QFileInfo(file).isFile())
            return Error{QStringLiteral("asset \"%1\" is not in the bundle").arg(key)};
        if (!file.open(QIODevice::ReadOnly))
            return Error{
                QStringLiteral("asset \"%1\" cannot be read: %2").arg(key, file.errorString())};
        return file.readAll();
    }
};

} // namespace

std::unique_ptr<AssetBundle> makeResourceAssetBundle() {
    return std::make_unique<ResourceAssetBundle>();
}

} // namespace veltrane
