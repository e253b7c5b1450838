/*
 * Checks that a write either replaces its target completely or fails with a reason and leaves the
 * old contents alone. Tests work in a temporary directory that their fixture owns, and many list
 * that directory afterwards, so a leftover temporary file shows up as an extra entry. One
 * parameterised suite runs a table of unwritable targets and compares snapshots of the tree before
 * and after; the other runs the same checks through both write functions. Tests that change a
 * resource limit, a signal handler, a mount or permissions undo it before any assertion that could
 * return early.
 */
#include "platform/file_writer.h"

#include "platform/native_path.h"
#include "support/files.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using veltrane::writeFileAtomically;
using veltrane::writer_detail::writeWithNamedTemporary;

namespace {

using veltrane::test::put;

// A file that cannot be opened reads as empty, the same as an empty file, so a comparison against
// non-empty bytes also proves that the file exists.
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
    // Hidden entries are included because named temporaries begin with a dot and would otherwise
    // go unnoticed.
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(FileWriter, CreatesTheFile) {
    // The length is given because the bytes contain a zero: built from the pointer alone, the
    // array would stop after the first four.
    const QByteArray bytes("\x89PNG\0data", 9);
    const auto written = writeFileAtomically(path("a.png"), bytes);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(path("a.png")), bytes);
    EXPECT_EQ(entries(), QStringList{"a.png"}); // no temporary file left beside it
}

TEST_F(FileWriter, ReplacesALongerFileCompletely) {
    // The old file is far longer than the five new bytes, so writing over it in place without
    // truncating would leave 9995 old ones behind.
    put(path("a.png"), QByteArray(10000, 'x'));
    ASSERT_TRUE(writeFileAtomically(path("a.png"), "short").ok());
    EXPECT_EQ(readAll(path("a.png")), "short");
}

TEST_F(FileWriter, WritesFromAWorkerThread) {
    const QString target = path("worker.png");
    const QByteArray bytes(300000, 'w');
    // The lambda holds copies of the path and bytes, so the worker shares nothing with this
    // thread; result() blocks until it has finished.
    auto future = QtConcurrent::run([target, bytes] { return writeFileAtomically(target, bytes); });
    const auto written = future.result();
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(target), bytes);
}

// A file made while it is written: every piece lands in order; a producer that fails part way
// leaves the old file whole and nothing beside it, and its own error is what the caller gets.
TEST_F(FileWriter, WritesPiecesAsTheyAreMadeAndKeepsTheOldFileWhenMakingFails) {
    using veltrane::ByteSink;
    using veltrane::Result;
    const QString target = path("made.png");
    QByteArray expected;
    const auto written =
        veltrane::writeFileAtomicallyFrom(target, [&](const ByteSink& sink) -> Result<bool> {
            for (int i = 0; i < 40; ++i) {
                // Pieces grow from 1000 bytes at i = 0 to 39883 at i = 39, about 818 kB together.
                // Neighbours differ in both length and letter, so a lost, repeated or swapped
                // piece changes the result.
                const QByteArray piece(1000 + 997 * i, char('a' + i % 26));
                expected += piece;
                // A false return means the sink took no more, and the producer has to stop and
                // return an error itself.
                if (!sink(piece.constData(), std::size_t(piece.size())))
                    return veltrane::Error{QStringLiteral("refused")};
            }
            return true;
        });
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(target), expected);

    const auto failed =
        veltrane::writeFileAtomicallyFrom(target, [](const ByteSink& sink) -> Result<bool> {
            // Four bytes go out before the error, so there is partial output to throw away while
            // the earlier file stays in place.
            sink("half", 4);
            return veltrane::Error{QStringLiteral("The image could not be encoded")};
        });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("The image could not be encoded"));
    EXPECT_EQ(readAll(target), expected);
    EXPECT_EQ(entries(), QStringList{"made.png"});
}

// Each case prepares a target that cannot be written and names what must survive untouched.
struct Failure {
    const char* name;
    // A function rather than a path, because the table is built before any test's temporary
    // directory exists.
    std::function<QString(const QString& root)> prepare; // returns the path to write
    bool needsPermissions;                               // meaningless for root
};

const Failure kFailures[] = {
    {"PathIsADirectory",
     [](const QString& root) {
         QDir(root).mkdir("out.png");
         // The file inside lets the snapshot show that the directory kept its contents, not just
         // its name.
         put(root + "/out.png/inside.txt", "kept");
         return root + "/out.png";
     },
     false},
    {"ParentMissing", [](const QString& root) { return root + "/missing/out.png"; }, false},
    {"ParentIsAFile",
     [](const QString& root) {
         // A plain file stands where a directory is needed, so the path below it cannot be
         // resolved.
         put(root + "/plain", "kept");
         return root + "/plain/out.png";
     },
     false},
    // The temporary name (target plus a suffix) exceeds the file system's name limit, while
    // the target itself exists: the one failure with an existing file that root also meets.
    {"NoRoomForTheTemporaryName",
     [](const QString& root) {
         // 250 characters fit within the usual limit of 255 bytes, which leaves only five for
         // anything added to the name.
         const QString target = root + "/" + QString(250, 'n');
         put(target, "old contents");
         return target;
     },
     false},
    {"DirectoryNotWritable",
     [](const QString& root) {
         QDir(root).mkdir("locked");
         put(root + "/locked/out.png", "old contents");
         // Read and execute without write: the file inside can still be reached and read for the
         // snapshot, but no entry can be created or renamed there.
         QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::ExeOwner);
         return root + "/locked/out.png";
     },
     true},
};

class FileWriterFailure : public FileWriter, public ::testing::WithParamInterface<Failure> {};

// Every file under root with its contents, to compare before and after.
QMap<QString, QByteArray> snapshot(const QString& root) {
    // Goes one level deep, which is as far as the cases build. QMap keeps its keys sorted, so two
    // snapshots compare equal whatever order the directory was listed in.
    QMap<QString, QByteArray> files;
    QDir top(root);
    for (const QString& name :
         top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString full = top.filePath(name);
        if (QFileInfo(full).isDir()) {
            for (const QString& inner : QDir(full).entryList(QDir::Files | QDir::Hidden))
                files[name + "/" + inner] = readAll(full + "/" + inner);
            // The trailing slash records the directory itself, even an empty one, and tells it
            // from a file: if out.png turned from directory to file, its key would change from
            // "out.png/" to "out.png".
            files[name + "/"] = {};
        } else {
            files[name] = readAll(full);
        }
    }
    return files;
}

TEST_P(FileWriterFailure, ReportsTheErrorAndLeavesEverythingAsItWas) {
    const Failure& c = GetParam();
    // Skipping before prepare() runs means that no locked directory is left for the cleanup.
    if (c.needsPermissions && geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const QString target = c.prepare(dir.path());
    // Taken after prepare(), so the case's own files belong to the expected state.
    const auto before = snapshot(dir.path());

    const auto written = writeFileAtomically(target, QByteArray(5000, 'n'));
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.error().isEmpty());
    EXPECT_EQ(snapshot(dir.path()), before);

    // Reached even when a check above fails, since those are EXPECTs. In the cases without a
    // "locked" directory the call just returns false.
    QFile::setPermissions(dir.path() + "/locked", QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner); // let the cleanup in
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Targets, FileWriterFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The system's reasons, with both kinds of temporary file ----------------------------------

using WriteFn = veltrane::Result<bool> (*)(const QString&, const QByteArray&);

struct Mode {
    const char* name;
    WriteFn write;
};

// Both functions share one signature, so each FileWriterMode test runs once through either.
const Mode kModes[] = {{"Unnamed", &writeFileAtomically}, {"Named", &writeWithNamedTemporary}};

class FileWriterMode : public FileWriter, public ::testing::WithParamInterface<Mode> {};

TEST_P(FileWriterMode, WritesReplacesAndLeavesNothingBeside) {
    put(path("a.png"), QByteArray(10000, 'x'));
    // Owner read and write plus group read is 0640, which differs from the 0644 a new file gets
    // under the common umask of 022, so a mode that was not carried over shows.
    QFile::setPermissions(path("a.png"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const auto written = GetParam().write(path("a.png"), "new");
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(path("a.png")), "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path("a.png")).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u); // the file's own mode, kept
    EXPECT_EQ(entries(), QStringList{"a.png"});
}

// A file size limit makes write() fail as a full disk does, for any user: the reason given is the
// system's, not "Unknown error".
TEST_P(FileWriterMode, ReportsTheSystemsReasonWhenAWriteFails) {
    put(path("a.png"), "old contents");
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which kills the process by default; with the signal
    // ignored, write() returns EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may raise
    // the soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = GetParam().write(path("a.png"), QByteArray(100000, 'n'));
    // The limit and the handler apply to the whole process, so both go back before the first
    // ASSERT can leave the test.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), QString::fromLocal8Bit(strerror(EFBIG)));
    EXPECT_EQ(readAll(path("a.png")), "old contents");
    EXPECT_EQ(entries(), QStringList{"a.png"});
}

// A real full disk: a 64 KB tmpfs, where mounting is allowed (root on these machines).
TEST_P(FileWriterMode, SaysNoSpaceLeftOnDeviceOnAFullDisk) {
    const QString mountPoint = path("small");
    QDir().mkpath(mountPoint);
    if (mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    const auto written = GetParam().write(mountPoint + "/big.png", QByteArray(200000, 'n'));
    // Looked up while the tmpfs is still mounted; once it is detached, the path shows the empty
    // directory underneath.
    const bool leftovers = !QDir(mountPoint)
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                .isEmpty();
    // Detached before the assertions, so a failure cannot leave the mount in the way of the
    // directory's removal. MNT_DETACH works even if something still holds the mount busy.
    umount2(mountPoint.toLocal8Bit().constData(), MNT_DETACH);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "No space left on device");
    EXPECT_FALSE(leftovers);
}

TEST_P(FileWriterMode, WritesANameThatIsNotUtf8ByItsBytes) {
    // The bytes 0xff and 0xfe never occur in valid UTF-8. The checks below use these raw bytes
    // rather than a QString, so a name altered in conversion would not be found.
    const QByteArray name = QFile::encodeName(dir.path()) + "/bad\xff\xfename.png";
    const auto written = GetParam().write(veltrane::pathFromNative(name), "bytes");
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    struct stat info {};
    EXPECT_EQ(::stat(name.constData(), &info), 0);
    EXPECT_EQ(info.st_size, 5);
    ::unlink(name.constData()); // Qt cannot name it to clean up
}

TEST_P(FileWriterMode, WritesThroughASymbolicLink) {
    put(path("real.png"), "old");
    ASSERT_TRUE(QFile::link(path("real.png"), path("link.png")));
    ASSERT_TRUE(GetParam().write(path("link.png"), "new").ok());
    // Renaming a new file over the link's own path would turn the link into a plain file, so both
    // the link and its target are checked.
    EXPECT_EQ(QFileInfo(path("link.png")).symLinkTarget(), path("real.png"));
    EXPECT_EQ(readAll(path("real.png")), "new");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, FileWriterMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a killed write left its named temporary, the next write of that file removes it, and only
// it: not a live process's, not a fresh one, not someone else's file.
TEST_F(FileWriter, RemovesTemporariesThatAKilledWriteLeftBehind) {
    QProcess gone;
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted(10000));
    // Read while QProcess still knows the process, because processId() returns 0 once it has
    // finished. Waiting for the end then makes this the number of a process that is gone.
    const QString deadPid = QString::number(gone.processId());
    ASSERT_TRUE(gone.waitForFinished(10000));
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    // Three conditions meet here: a temporary of a.png, a process that has ended, and an age of
    // one hour. "fresh" differs from it only in age, and "live" only in its process.
    const QString stale = ".a.png.veltrane-" + deadPid + "-k1ll3d";
    const QString fresh = ".a.png.veltrane-" + deadPid + "-fr3sh1";
    const QString live = ".a.png.veltrane-" + QString::number(getppid()) + "-l1v3ly";
    const QStringList kept = {".a.png.veltrane-" + ownPid + "-0wn000",
                              ".b.png.veltrane-" + deadPid + "-0ther0", "a.png.XXXXXX", fresh,
                              live};
    for (const QString& name : kept + QStringList{stale})
        put(path(name), "partial");
    for (const QString& name : QStringList{stale, live}) {
        // Access and modification time both go back 3600 seconds; the other files keep the time of
        // their creation just now.
        const utimbuf old{time(nullptr) - 3600, time(nullptr) - 3600};
        ASSERT_EQ(utime(QFile::encodeName(path(name)).constData(), &old), 0);
    }

    ASSERT_TRUE(writeFileAtomically(path("a.png"), "done").ok());
    QStringList expected = kept + QStringList{"a.png"};
    // Both lists are sorted the same way, so the comparison does not depend on how the directory
    // listing orders names with leading dots.
    expected.sort();
    QStringList actual = entries();
    actual.sort();
    EXPECT_EQ(actual, expected);
}

} // namespace
