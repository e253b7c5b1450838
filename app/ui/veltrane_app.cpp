#include "veltrane_app.h"

#include "main_screen.h"
#include "theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QUrl>

namespace veltrane {

void configureApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Veltrane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrane & PBR Exporter"));
    QApplication::setApplicationVersion(QStringLiteral(VELTRANE_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Veltrane"));
    QApplication::setDesktopFileName(QStringLiteral("veltrane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/favicon.svg")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyTheme(app);
}

QString startFileArgument(const QStringList& arguments) {
    // --help and --version were answered before the studio started; Qt took its own options.
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QString());
    parser.parse(arguments); // unknown options are ignored: a launcher may add its own
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty() || files.front().isEmpty())
        return {};
    const QString given = files.front();
    const QUrl url(given);
    const QString path =
        given.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) && url.isLocalFile()
            ? url.toLocalFile()
            : given;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

int runStudio(int argc, char** argv) {
    QApplication app(argc, argv);
    configureApplication(app);
    MainScreen window;
    if (const QString file = startFileArgument(app.arguments()); !file.isEmpty())
        window.state().openAtStart(file);
    window.setWindowTitle(QStringLiteral("Veltrane & PBR Exporter"));
    window.setMinimumSize(960, 600);
    // Fits a 1366×768 screen with its panels; larger screens get a roomier start.
    QSize size(1320, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableSize();
        size = size.boundedTo(avail - QSize(40, 40)).expandedTo(window.minimumSize());
        if (avail.width() >= 1600 && avail.height() >= 1000)
            size = QSize(1480, 920);
    }
    window.resize(size);
    window.show();
    return app.exec();
}

} // namespace veltrane
