// The settings file itself: the keys and words it holds for the choices, and how files written
// under older or newer key names are read.
#include "remembered_work.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("veltrane.conf")); }
    // A file holding just these entries.
    void write(std::initializer_list<std::pair<const char*, QVariant>> entries) {
        QFile::remove(path());
        QSettings store(path(), QSettings::IniFormat);
        for (const auto& [key, value] : entries)
            store.setValue(QString::fromUtf8(key), value);
    }
    QVariant entry(const char* key) const {
        return QSettings(path(), QSettings::IniFormat).value(QString::fromUtf8(key));
    }
    RememberedWork read() const {
        return readRememberedWork(QSettings(path(), QSettings::IniFormat));
    }
    QTemporaryDir dir;
};

// The choices are kept as the command line's words, under the keys the studio has always used.
TEST_F(SettingsFile, ChoicesAreKeptAsTheirWords) {
    RememberedWork work;
    work.settings.generator.kernel = Kernel::Soft;
    work.settings.generator.heightSource = Channel::Alpha;
    {
        QSettings store(path(), QSettings::IniFormat);
        writeRememberedWork(store, work);
    }
    EXPECT_EQ(entry("settings/kernel").toString(), QStringLiteral("7"));
    EXPECT_EQ(entry("settings/height-source").toString(), QStringLiteral("alpha"));
    EXPECT_EQ(read(), work);

    write({{"settings/kernel", "5"}, {"settings/height-source", "green"}});
    EXPECT_EQ(read().settings.generator.kernel, Kernel::Medium);
    EXPECT_EQ(read().settings.generator.heightSource, Channel::Green);
    // The file is the studio's own: a word in another case is no word of it.
    write({{"settings/kernel", "5"}, {"settings/height-source", "Green"}});
    EXPECT_EQ(read().settings.generator.heightSource, Channel::Luminance);
    EXPECT_EQ(read().settings.generator.kernel, Kernel::Medium);
}

} // namespace
} // namespace veltrane
