#include "platform/files/file_writer.h"

#include "platform/files/native_path.h"
#include "support/files.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using veltrane::writeFileAtomically;
using veltrane::writer_detail::writeWithNamedTemporary;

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

// What a body run in a mount namespace of its own gave back.
struct Isolated {
    bool ran = false;
    std::string problems; // the body's, or why it could not run
};

bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Runs `body` in a child process with a mount namespace of its own, so that the mounts it makes
// (a read-only or a full file system, a file mounted over itself) are seen by nobody else and go
// with it. Root gets the namespace as it is; any other user gets it inside a user namespace of
// its own, in which it is root. The body returns what it found wrong, empty when nothing.
Isolated inOwnMountNamespace(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, std::string("pipe: ") + strerror(errno)};
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const auto report = [&](char ran, const std::string& text) {
            const std::string message = ran + text;
            (void)!::write(pipeFds[1], message.data(), message.size());
            ::_exit(0);
        };
        if (uid == 0) {
            if (::unshare(CLONE_NEWNS) != 0)
                report('0', std::string("unshare: ") + strerror(errno));
        } else {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                report('0', std::string("unshare: ") + strerror(errno));
            writeText("/proc/self/setgroups", "deny");
            if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                report('0', "cannot map the user into its namespace");
        }
        // Nothing mounted here may reach the namespace the test runs in.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            report('0', std::string("making mounts private: ") + strerror(errno));
        report('1', body());
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || out.empty())
        return {false, "the child process did not finish its report"};
    return {out[0] == '1', out.substr(1)};
}

// What a body checks, collected as text.
struct Problems {
    std::string text;
    void expect(bool ok, const std::string& what) {
        if (!ok)
            text += what + "\n";
    }
};

// Root can have every namespace; other users only where the system allows user namespaces.
#define RUN_ISOLATED(body)                                                                         \
    do {                                                                                           \
        const Isolated isolated = inOwnMountNamespace(body);                                       \
        if (!isolated.ran && geteuid() != 0)                                                       \
            GTEST_SKIP() << "no user namespace here: " << isolated.problems;                       \
        ASSERT_TRUE(isolated.ran) << isolated.problems;                                            \
        EXPECT_EQ(isolated.problems, "");                                                          \
    } while (false)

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
                const QByteArray piece(1000 + 997 * i, char('a' + i % 26));
                expected += piece;
                if (!sink(piece.constData(), std::size_t(piece.size())))
                    return veltrane::Error{QStringLiteral("refused")};
            }
            return true;
        });
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(target), expected);

    const auto failed =
        veltrane::writeFileAtomicallyFrom(target, [](const ByteSink& sink) -> Result<bool> {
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
    std::function<QString(const QString& root)> prepare; // returns the path to write
};

const Failure kFailures[] = {
    {"PathIsADirectory",
     [](const QString& root) {
         QDir(root).mkdir("out.png");
         put(root + "/out.png/inside.txt", "kept");
         return root + "/out.png";
     }},
    {"ParentMissing", [](const QString& root) { return root + "/missing/out.png"; }},
    {"ParentIsAFile",
     [](const QString& root) {
         put(root + "/plain", "kept");
         return root + "/plain/out.png";
     }},
    // The temporary name (target plus a suffix) exceeds the file system's name limit, while
    // the target itself exists.
    {"NoRoomForTheTemporaryName",
     [](const QString& root) {
         const QString target = root + "/" + QString(250, 'n');
         put(target, "old contents");
         return target;
     }},
};

void PrintTo(const Failure& c, std::ostream* os) {
    *os << c.name;
}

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
    const QString target = c.prepare(dir.path());
    const auto before = snapshot(dir.path());

    const auto written = writeFileAtomically(target, QByteArray(5000, 'n'));
    EXPECT_FALSE(written.ok());
    EXPECT_FALSE(written.error().isEmpty());
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The system's reasons, with both kinds of temporary file ----------------------------------

using WriteFn = veltrane::Result<bool> (*)(const QString&, const QByteArray&);

struct Mode {
    const char* name;
    WriteFn write;
};

const Mode kModes[] = {{"Unnamed", &writeFileAtomically}, {"Named", &writeWithNamedTemporary}};

void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.name;
}

class FileWriterMode : public FileWriter, public ::testing::WithParamInterface<Mode> {};

TEST_P(FileWriterMode, WritesReplacesAndLeavesNothingBeside) {
    put(path("a.png"), QByteArray(10000, 'x'));
    QFile::setPermissions(path("a.png"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const auto written = GetParam().write(path("a.png"), "new");
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readAll(path("a.png")), "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path("a.png")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u); // the file's own mode, kept
    EXPECT_EQ(entries(), QStringList{"a.png"});
}

// A file size limit makes write() fail as a full disk does, for any user: the reason given is the
// system's, not "Unknown error".
TEST_P(FileWriterMode, ReportsTheSystemsReasonWhenAWriteFails) {
    put(path("a.png"), "old contents");
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = GetParam().write(path("a.png"), QByteArray(100000, 'n'));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), QString::fromLocal8Bit(strerror(EFBIG)));
    EXPECT_EQ(readAll(path("a.png")), "old contents");
    EXPECT_EQ(entries(), QStringList{"a.png"});
}

// A real full disk: a 64 KB tmpfs.
// What the studio and the command line do at start: a write past a file size limit then fails
// with the system's reason instead of ending the process (SIGXFSZ's default), and the old file
// stays. In a child, which the signal would otherwise kill.
TEST_P(FileWriterMode, AFileSizeLimitFailsTheWriteNotTheProgram) {
    put(path("a.png"), "old contents");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        veltrane::failWritesPastFileSizeLimits();
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        const auto written = GetParam().write(path("a.png"), QByteArray(100000, 'n'));
        const bool efbig =
            !written.ok() && written.error() == QString::fromLocal8Bit(strerror(EFBIG));
        ::_exit(efbig ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with \"File too large\"";
    EXPECT_EQ(readAll(path("a.png")), "old contents");
    EXPECT_EQ(entries(), QStringList{"a.png"});
}

TEST_P(FileWriterMode, SaysNoSpaceLeftOnDeviceOnAFullDisk) {
    const QString mountPoint = path("small");
    QDir().mkpath(mountPoint);
    const WriteFn write = GetParam().write;
    RUN_ISOLATED([&] {
        Problems p;
        const QByteArray at = QFile::encodeName(mountPoint);
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
            return std::string("mount: ") + strerror(errno);
        const auto written = write(mountPoint + "/big.png", QByteArray(200000, 'n'));
        p.expect(!written.ok(), "the write succeeded");
        p.expect(!written.ok() && written.error() == "No space left on device",
                 "reason: " + (written.ok() ? std::string() : written.error().toStdString()));
        p.expect(QDir(mountPoint)
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                     .isEmpty(),
                 "something was left on the full disk");
        return p.text;
    });
}

// A folder on a read-only file system: the old file stays as it was, nothing is added, and the
// reason is the system's.
TEST_P(FileWriterMode, LeavesAReadOnlyFolderAsItWas) {
    const QString folder = path("locked");
    QDir().mkpath(folder);
    const WriteFn write = GetParam().write;
    RUN_ISOLATED([&] {
        Problems p;
        const QByteArray at = QFile::encodeName(folder);
        if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0)
            return std::string("mount: ") + strerror(errno);
        {
            QFile old(folder + "/out.png");
            if (!old.open(QIODevice::WriteOnly) || old.write("old contents") != 12)
                return std::string("cannot write the old file");
        }
        if (::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("remount read-only: ") + strerror(errno);
        const auto written = write(folder + "/out.png", QByteArray(5000, 'n'));
        p.expect(!written.ok(), "the write succeeded");
        p.expect(!written.ok() && written.error() == QString::fromLocal8Bit(strerror(EROFS)),
                 "reason: " + (written.ok() ? std::string() : written.error().toStdString()));
        p.expect(readAll(folder + "/out.png") == "old contents", "the old file changed");
        p.expect(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
                     QStringList{"out.png"},
                 "the folder holds more than the old file");
        return p.text;
    });
}

// Everything is written and the temporary is named beside the target, but the last step, the
// rename over it, fails: the target is a mount point (a file mounted over itself), which rename
// cannot replace. The old file stays, the temporary goes, and the reason is the system's.
TEST_P(FileWriterMode, AFailedRenameLeavesNoTemporaryAndKeepsTheOldFile) {
    const QString target = path("out.png");
    put(target, "old contents");
    const WriteFn write = GetParam().write;
    RUN_ISOLATED([&] {
        Problems p;
        const QByteArray at = QFile::encodeName(target);
        if (::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("bind mount: ") + strerror(errno);
        const auto written = write(target, QByteArray(5000, 'n'));
        p.expect(!written.ok(), "the write succeeded");
        p.expect(!written.ok() && written.error() == QString::fromLocal8Bit(strerror(EBUSY)),
                 "reason: " + (written.ok() ? std::string() : written.error().toStdString()));
        p.expect(readAll(target) == "old contents", "the old file changed");
        const QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        p.expect(left == QStringList{"out.png"}, "left beside it: " + left.join(' ').toStdString());
        return p.text;
    });
}

TEST_P(FileWriterMode, WritesANameThatIsNotUtf8ByItsBytes) {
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
    const QString deadPid = QString::number(gone.processId());
    ASSERT_TRUE(gone.waitForFinished(10000));
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    const QString stale = ".a.png.veltrane-" + deadPid + "-k1ll3d";
    const QString fresh = ".a.png.veltrane-" + deadPid + "-fr3sh1";
    const QString live = ".a.png.veltrane-" + QString::number(getppid()) + "-l1v3ly";
    const QStringList kept = {".a.png.veltrane-" + ownPid + "-0wn000",
                              ".b.png.veltrane-" + deadPid + "-0ther0", "a.png.XXXXXX", fresh,
                              live};
    for (const QString& name : kept + QStringList{stale})
        put(path(name), "partial");
    for (const QString& name : QStringList{stale, live}) {
        const utimbuf old{time(nullptr) - 3600, time(nullptr) - 3600};
        ASSERT_EQ(utime(QFile::encodeName(path(name)).constData(), &old), 0);
    }

    ASSERT_TRUE(writeFileAtomically(path("a.png"), "done").ok());
    QStringList expected = kept + QStringList{"a.png"};
    expected.sort();
    QStringList actual = entries();
    actual.sort();
    EXPECT_EQ(actual, expected);
}

} // namespace
