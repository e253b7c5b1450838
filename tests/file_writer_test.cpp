#include "platform/file_writer.h"

#include "support/files.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using veltrane::writeFileAtomically;

namespace {

using veltrane::test::put;

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class FileWriter : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(FileWriter, CreatesTheFile) {
    const QByteArray bytes("\x89PNG\0data", 9);
    const auto written = writeFileAtomically(path("a.png"), bytes);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(path("a.png")), bytes);
    EXPECT_EQ(entries(), QStringList{"a.png"}); // no temporary file left beside it
}

TEST_F(FileWriter, ReplacesALongerFileCompletely) {
    put(path("a.png"), QByteArray(10000, 'x'));
    ASSERT_TRUE(writeFileAtomically(path("a.png"), "short").ok());
    EXPECT_EQ(readAll(path("a.png")), "short");
}

TEST_F(FileWriter, WritesFromAWorkerThread) {
    const QString target = path("worker.png");
    const QByteArray bytes(300000, 'w');
    auto future = QtConcurrent::run([target, bytes] { return writeFileAtomically(target, bytes); });
    const auto written = future.result();
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(target), bytes);
}

// Each case prepares a target that cannot be written and names what must survive untouched.
struct Failure {
    const char* name;
    std::function<QString(const QString& root)> prepare; // returns the path to write
    bool needsPermissions;                               // meaningless for root
};

const Failure kFailures[] = {
    {"PathIsADirectory",
     [](const QString& root) {
         QDir(root).mkdir("out.png");
         put(root + "/out.png/inside.txt", "kept");
         return root + "/out.png";
     },
     false},
    {"ParentMissing", [](const QString& root) { return root + "/missing/out.png"; }, false},
    {"ParentIsAFile",
     [](const QString& root) {
         put(root + "/plain", "kept");
         return root + "/plain/out.png";
     },
     false},
    // The temporary name (target plus a suffix) exceeds the file system's name limit, while
    // the target itself exists: the one failure with an existing file that root also meets.
    {"NoRoomForTheTemporaryName",
     [](const QString& root) {
         const QString target = root + "/" + QString(250, 'n');
         put(target, "old contents");
         return target;
     },
     false},
    {"DirectoryNotWritable",
     [](const QString& root) {
         QDir(root).mkdir("locked");
         put(root + "/locked/out.png", "old contents");
         QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::ExeOwner);
         return root + "/locked/out.png";
     },
     true},
};

class FileWriterFailure : public FileWriter, public ::testing::WithParamInterface<Failure> {};

// Every file under root with its contents, to compare before and after.
QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> files;
    QDir top(root);
    for (const QString& name :
         top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString full = top.filePath(name);
        if (QFileInfo(full).isDir()) {
            for (const QString& inner : QDir(full).entryList(QDir::Files | QDir::Hidden))
                files[name + "/" + inner] = readAll(full + "/" + inner);
            files[name + "/"] = {};
        } else {
            files[name] = readAll(full);
        }
    }
    return files;
}

TEST_P(FileWriterFailure, ReportsTheErrorAndLeavesEverythingAsItWas) {
    const Failure& c = GetParam();
    if (c.needsPermissions && geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QString target = c.prepare(dir.path());
    const auto before = snapshot(dir.path());

    const auto written = writeFileAtomically(target, QByteArray(5000, 'n'));
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.error().isEmpty());
    EXPECT_EQ(snapshot(dir.path()), before);

    QFile::setPermissions(dir.path() + "/locked", QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner); // let the cleanup in
}

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
