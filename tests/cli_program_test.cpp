// The veltrane-cli program itself, started as a user would, with no display and no Qt platform
// named: exit statuses, texts, and the shipped programs reached through its resources.
#include "support/process.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Outcome = veltrane::test::ProcessOutcome;

Outcome runProgram(const QStringList& arguments, const QString& workDir = {}) {
    return veltrane::test::runProcess(QStringLiteral(VELTRANE_CLI_PATH), arguments, workDir);
}

QImage ramp(int w, int h) {
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = uchar((x * 255) / (w - 1));
    return img;
}

TEST(CliProgram, MakesMapsWithoutADisplay) {
    QTemporaryDir dir;
    ASSERT_TRUE(ramp(64, 32).save(dir.filePath(QStringLiteral("slope.png"))));
    const Outcome o = runProgram(
        {QStringLiteral("-m"), QStringLiteral("normal,height"), QStringLiteral("slope.png")},
        dir.path());
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const QImage normal(dir.filePath(QStringLiteral("slope_normal.png")));
    ASSERT_EQ(normal.size(), QSize(64, 32));
    // A ramp rising to the right tilts every inner normal to the left: red below 128, green flat.
    const QRgb inner = normal.pixel(32, 16);
    EXPECT_LT(qRed(inner), 128);
    EXPECT_NEAR(qGreen(inner), 128, 1);
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("slope_height.png"))).size(), QSize(64, 32));
    // One input: no progress lines, only the summary.
    EXPECT_TRUE(o.err.startsWith(QLatin1String("1 input: 0 failed; 2 written")))
        << o.err.toStdString();
}

TEST(CliProgram, ExitStatusesTellUsageFailureAndSuccess) {
    QTemporaryDir dir;
    ASSERT_TRUE(ramp(16, 16).save(dir.filePath(QStringLiteral("good.png"))));
    QFile bad(dir.filePath(QStringLiteral("bad.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xff\xd8 truncated");
    bad.close();

    const Outcome usage = runProgram(
        {QStringLiteral("--kernel"), QStringLiteral("9"), QStringLiteral("good.png")}, dir.path());
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.startsWith(QLatin1String("veltrane-cli: --kernel takes 3, 5 or 7")))
        << usage.err.toStdString();
    EXPECT_TRUE(usage.err.contains(QLatin1String("Usage: veltrane-cli [options] INPUT...")));
    EXPECT_TRUE(usage.out.isEmpty());

    const Outcome mixed = runProgram(
        {QStringLiteral("-q"), QStringLiteral("bad.jpg"), QStringLiteral("good.png")}, dir.path());
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.err.count(QLatin1Char('\n')), 1) << mixed.err.toStdString();
    EXPECT_TRUE(mixed.err.startsWith(QLatin1String("bad.jpg: Could not decode that image: ")))
        << mixed.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("good_normal.png"))));

    const Outcome help = runProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QLatin1String("--photo-preset NAME")));
    EXPECT_TRUE(help.err.isEmpty());

    const Outcome version = runProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QLatin1String("veltrane-cli ")));
}

TEST(CliProgram, BatchProgressIsOneLineAnInputWhenNotOnATerminal) {
    QTemporaryDir dir;
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(ramp(8, 8).save(dir.filePath(QLatin1String(name))));
    const Outcome o =
        runProgram({QStringLiteral("-d"), QStringLiteral("maps"), QStringLiteral("a.png"),
                    QStringLiteral("b.png"), QStringLiteral("c.png")},
                   dir.path());
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    const QStringList lines = o.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << o.err.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[1/3] a.png"));
    EXPECT_EQ(lines[2], QStringLiteral("[3/3] c.png"));
    EXPECT_TRUE(lines[3].startsWith(QLatin1String("3 inputs: 0 failed; 3 written")));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("maps"))).entryList(QDir::Files).size(), 3);
}

} // namespace
