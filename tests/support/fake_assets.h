#pragma once
// An asset bundle stand-in: files a test adds or takes away, a record of every read, and the real
// compiled-in bundle behind it for everything else (the example images).
#include "platform/asset_bundle.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace veltrane::test {

inline constexpr const char* kProgramKeys[] = {
    "shaders/normal_map.frag",       "shaders/lighting_preview.frag",
    "shaders/material_preview.frag", "shaders/displacement_map.frag",
    "shaders/ao_map.frag",           "shaders/curvature_map.frag",
    "shaders/roughness_map.frag",    "shaders/orm_map.frag",
};

class FakeAssetBundle final : public AssetBundle {
public:
    // Keys this fake does not hold are looked up in `fallback`; null means they are missing.
    explicit FakeAssetBundle(std::unique_ptr<AssetBundle> fallback = makeResourceAssetBundle())
        : fallback_(std::move(fallback)) {}

    // Stand-in sources for the four programs; a fake GPU ignores what they say.
    void addPrograms() {
        for (const char* key : kProgramKeys)
            files.insert(QString::fromUtf8(key), QByteArrayLiteral("void main() {}\n"));
    }

    Result<QByteArray> read(const QString& key) override {
        reads.push_back(key);
        if (onRead)
            onRead(key);
        if (missing.contains(key))
            return Error{missingError(key)};
        if (auto it = files.constFind(key); it != files.constEnd())
            return *it;
        if (fallback_)
            return fallback_->read(key);
        return Error{missingError(key)};
    }

    static QString missingError(const QString& key) {
        return QStringLiteral("no asset is stored under \"%1\"").arg(key);
    }

    int readsOf(const QString& key) const {
        return static_cast<int>(std::count(reads.begin(), reads.end(), key));
    }

    QHash<QString, QByteArray> files;
    QSet<QString> missing;
    std::vector<QString> reads;
    // Runs as each read begins, before its answer: tests look at the state at that moment.
    std::function<void(const QString&)> onRead;

private:
    std::unique_ptr<AssetBundle> fallback_;
};

} // namespace veltrane::test
