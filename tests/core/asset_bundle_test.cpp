// The resource asset bundle: keys map to resource paths; missing and escaping keys are errors
// that name the key.
#include "platform/asset_bundle.h"

#include <QResource>
#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A tiny compiled bundle holding "probe/hello.txt", standing in for the shipped one.
class AssetBundleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(QResource::registerResource(
            QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/bundle_probe.rcc")));
    }
    std::unique_ptr<AssetBundle> bundle = makeResourceAssetBundle();
};

TEST_F(AssetBundleTest, ReadsTheFileStoredUnderAKey) {
    const auto bytes = bundle->read(QStringLiteral("probe/hello.txt"));
    ASSERT_TRUE(bytes.ok()) << bytes.error().toStdString();
    EXPECT_EQ(*bytes, QByteArray("bundled bytes\n"));
}

TEST_F(AssetBundleTest, RefusesKeysThatAreNotStoredNamingThem) {
    for (const char* key : {"shaders/missing.frag", "probe", "", "/probe/hello.txt",
                            ":/probe/hello.txt", "probe/../probe/hello.txt"}) {
        SCOPED_TRACE(key);
        const auto bytes = bundle->read(QString::fromLatin1(key));
        ASSERT_FALSE(bytes.ok());
        EXPECT_TRUE(bytes.error().contains(QStringLiteral("\"%1\"").arg(QLatin1String(key))))
            << bytes.error().toStdString();
    }
}

} // namespace
} // namespace veltrane
