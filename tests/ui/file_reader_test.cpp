// Reading input files whole: only regular files, never a wait on a pipe, a size bounded by what is
// read; and names that are not UTF-8, kept as their bytes.
#include "platform/files/file_reader.h"
#include "platform/files/native_path.h"
#include "qt_file_dialogs.h"

#include "support/files.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoroTask>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane {
namespace {

using test::put;

struct RefusalCase {
    const char* name;
    std::function<QString(const QTemporaryDir&)> prepare; // the path to read
    qint64 limit;
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ReadRefusal, SaysWhyAtOnce) {
    QTemporaryDir dir;
    const auto read = readInputFile(GetParam().prepare(dir), GetParam().limit);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), QString::fromUtf8(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadRefusal,
    ::testing::Values(
        RefusalCase{"missing", [](const QTemporaryDir& d) { return d.filePath("none.png"); },
                    kMaxInputFileBytes, "No such file or directory"},
        RefusalCase{"folder", [](const QTemporaryDir& d) { return d.path(); }, kMaxInputFileBytes,
                    "it is a folder, not a file"},
        // No writer: a blocking open would wait forever.
        RefusalCase{"pipe",
                    [](const QTemporaryDir& d) {
                        const QString p = d.filePath("pipe.png");
                        EXPECT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
                        return p;
                    },
                    kMaxInputFileBytes, "it is a named pipe, not a file"},
        RefusalCase{"endless_device", [](const QTemporaryDir&) { return QString("/dev/zero"); },
                    kMaxInputFileBytes, "it is a device, not a file"},
        RefusalCase{"over_the_limit",
                    [](const QTemporaryDir& d) {
                        put(d.filePath("big.png"), QByteArray(3 << 20, 'x'));
                        return d.filePath("big.png");
                    },
                    qint64(2) << 20, "it is too large (3 MB; at most 2 MB)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadInputFile, ReadsWhatIsThereNotWhatTheSizeSays) {
    // /proc files report a size of 0 and still hold text.
    const auto status = readInputFile("/proc/self/status");
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    EXPECT_TRUE(status->startsWith("Name:"));
    // A limit is a limit even where the size cannot be trusted.
    const auto capped = readInputFile("/proc/self/status", 16);
    ASSERT_FALSE(capped.ok());
    EXPECT_EQ(capped.error(), "it is too large (more than 0 MB)");
}

TEST(ReadInputFile, PeeksAtAHeaderUnderTheSameRules) {
    QTemporaryDir dir;
    put(dir.filePath("a.png"), "\x89PNG\r\n\x1a\n rest");
    EXPECT_EQ(*readInputFileHead(dir.filePath("a.png"), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(*readInputFileHead(dir.filePath("a.png"), 100), "\x89PNG\r\n\x1a\n rest");
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto head = readInputFileHead(pipe, 26); // no writer: a blocking open would wait
    ASSERT_FALSE(head.ok());
    EXPECT_EQ(head.error(), "it is a named pipe, not a file");
}

// An image to load is judged by its first bytes before the rest is read: of a 1000 MB file that
// is no image (sparse here, so the test writes nothing) only those are read, and the decoder
// refuses them; an image and a file too short to tell are read whole.
TEST(ReadImageFile, ReadsNoFurtherThanTheFirstBytesOfWhatIsNoImage) {
    QTemporaryDir dir;
    const QString big = dir.filePath("notes.png");
    put(big, "These are notes, not pixels: a text file named like an image.");
    ASSERT_TRUE(QFile::resize(big, qint64(1000) << 20));
    const auto head = readImageFile(big);
    ASSERT_TRUE(head.ok()) << head.error().toStdString();
    EXPECT_EQ(*head, "These are notes, not pixel");
    EXPECT_EQ(notAnImageByItsFirstBytes(big),
              "the file is not a PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR image");

    put(dir.filePath("short.png"), "tiny");
    EXPECT_EQ(*readImageFile(dir.filePath("short.png")), "tiny");
    EXPECT_EQ(notAnImageByItsFirstBytes(dir.filePath("short.png")), std::nullopt);
    const QByteArray gif = QByteArray("GIF89a") + QByteArray(30, '\0');
    put(dir.filePath("a.gif"), gif);
    EXPECT_EQ(*readImageFile(dir.filePath("a.gif")), gif);
    EXPECT_EQ(notAnImageByItsFirstBytes(dir.filePath("a.gif")), std::nullopt);
}

TEST(ReadInputFile, ReadsAFileWhoseNameIsNotUtf8) {
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.path()) + "/h\xe9ight.png";
    put(dir.filePath("plain"), "bytes");
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("plain")).constData(), name.constData()), 0);
    const auto read = readInputFile(pathFromNative(name));
    ::unlink(name.constData());
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(*read, "bytes");
}

// The real open dialog lists every format the decoder reads, and a TIFF chosen there is read.
TEST(OpenDialog, OffersEveryFormatAndOpensATiffChosenInIt) {
    QTemporaryDir dir;
    const QString tiff = dir.filePath("scan of the cliff, 16-bit.tif");
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(VELTRANE_SOURCE_DIR "/tests/fixtures/formats/grey16_zip.tif"), tiff));
    QStringList filters;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>("buttonBox") : nullptr;
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!name || !open)
            return;
        filters = dialog->nameFilters();
        QAbstractItemView* popup = name->completer() ? name->completer()->popup() : nullptr;
        if (popup && popup->isVisible()) {
            QTest::keyClick(popup, Qt::Key_Escape);
            return;
        }
        if (name->text() != tiff && name->text() != QFileInfo(tiff).fileName()) {
            name->setText(tiff);
            return;
        }
        QTest::mouseClick(open, Qt::LeftButton);
    });
    poll.start(100);
    QTimer::singleShot(20000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    const auto dialogs = makeQtFileDialogs();
    std::optional<Result<std::optional<PickedFile>>> picked;
    const auto asking = [&]() -> QCoro::Task<> { picked = co_await dialogs->openImage({}); };
    QCoro::Task<> task = asking();
    QCoro::waitFor(task);
    EXPECT_EQ(filters, QStringList{"Images (*.bmp *.exr *.gif *.jpeg *.jpg *.png *.tga *.tif "
                                   "*.tiff *.webp)"});
    ASSERT_TRUE(picked.has_value());
    ASSERT_TRUE(picked->ok()) << picked->error().toStdString();
    ASSERT_TRUE(picked->value().has_value());
    EXPECT_EQ(picked->value()->path, tiff);
    QFile file(tiff);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(picked->value()->bytes, file.readAll());
}

// The studio's open dialog, the real one: the file selected, Open clicked. A pipe chosen there is
// refused with its reason instead of freezing the load.
TEST(OpenDialog, RefusesAPipeChosenInTheRealDialogAtOnce) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    bool chosen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>("buttonBox") : nullptr;
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!name || !open)
            return;
        // The name's completer may pop up over the dialog and take the click:
        // Escape closes it first, as a user would.
        QAbstractItemView* popup = name->completer() ? name->completer()->popup() : nullptr;
        if (popup && popup->isVisible()) {
            QTest::keyClick(popup, Qt::Key_Escape);
            return;
        }
        // Once the dialog has the pipe's folder loaded it may show the bare name instead. The name
        // is put in whole, as a paste would: typed keys race its completer, and the dialog's own
        // selectFile leaves the field alone while it has the keyboard focus.
        if (name->text() != pipe && name->text() != "pipe.png") {
            name->setText(pipe);
            chosen = true;
            return;
        }
        QTest::mouseClick(open, Qt::LeftButton);
    });
    poll.start(100);
    QTimer::singleShot(20000, [] { // never hang the suite on a dialog that did not close
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    const auto dialogs = makeQtFileDialogs();
    std::optional<Result<std::optional<PickedFile>>> picked;
    const auto asking = [&]() -> QCoro::Task<> { picked = co_await dialogs->openImage({}); };
    QCoro::Task<> task = asking();
    QCoro::waitFor(task);
    EXPECT_TRUE(chosen);
    ASSERT_TRUE(picked.has_value());
    ASSERT_FALSE(picked->ok());
    EXPECT_EQ(picked->error(), "cannot read pipe.png: it is a named pipe, not a file");
}

TEST(NativePath, RoundTripsEveryByteString) {
    const QByteArray cases[] = {"plain.png",
                                "stein_h\xc3\xb6he.png",
                                "bad\xff\xfename.png",
                                "\xe2\x82",
                                "\xed\xa0\x80 surrogate",
                                "\xf0\x9f\x98\x80 emoji",
                                "\xc0\xaf overlong",
                                "\xf0\x90\x82\x80 low half in range"};
    for (const QByteArray& bytes : cases) {
        const QString text = pathFromNative(bytes);
        EXPECT_EQ(nativePath(text), bytes) << bytes.toHex().toStdString();
    }
    EXPECT_EQ(pathFromNative("stein_h\xc3\xb6he.png"), QStringLiteral("stein_höhe.png"));
    EXPECT_EQ(displayName(pathFromNative("bad\xff.png")), QStringLiteral("bad\ufffd.png"));
}

} // namespace
} // namespace veltrane
