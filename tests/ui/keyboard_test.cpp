// The studio's keys: the README's keyboard list agrees with the key table that binds them, no key
// is bound twice, and the buttons and the quick tour name the keys as they always have.
#include "keys/shortcut_table.h"
#include "support/studio_fixture.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <set>
#include <utility>
#include <vector>

using namespace veltrane;

namespace {

using Rows = std::vector<std::pair<QString, QString>>;

// The rows of the README's "## Keyboard" table: keys, then what they do.
Rows readmeKeyboardRows() {
    QFile file(QStringLiteral(VELTRANE_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    Rows rows;
    bool inSection = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("## ")))
            inSection = line == QLatin1String("## Keyboard");
        if (!inSection || !line.startsWith(QLatin1String("| ")))
            continue;
        const QStringList cells = line.mid(2, line.size() - 4).split(QLatin1String(" | "));
        if (cells.size() != 2 || cells[0] == QLatin1String("Keys") ||
            cells[0] == QLatin1String("---"))
            continue;
        rows.emplace_back(cells[0].trimmed(), cells[1].trimmed());
    }
    return rows;
}

QString listed(const Rows& rows) {
    QStringList out;
    for (const auto& [keys, what] : rows)
        out << keys + QStringLiteral(" | ") + what;
    return out.join(QLatin1Char('\n'));
}

TEST(Keyboard, TheReadmesListIsTheKeyTable) {
    Rows table;
    for (const Shortcut& row : shortcuts())
        table.emplace_back(keysText(row), QString::fromUtf8(row.what));
    const Rows readme = readmeKeyboardRows();
    ASSERT_FALSE(readme.empty()) << "README.md has no \"## Keyboard\" table";
    EXPECT_EQ(listed(readme).toStdString(), listed(table).toStdString());
}

// A key bound twice in the window makes its shortcut ambiguous, and then neither action runs.
// The view's keys reach it from the window too, so they count with the window's.
TEST(Keyboard, NoKeyIsBoundTwice) {
    std::set<int> seen;
    for (const Shortcut& row : shortcuts()) {
        if (row.reach == KeyReach::ValueField)
            continue;
        for (const QKeySequence& keys : row.keys)
            EXPECT_TRUE(seen.insert(keys[0].toCombined()).second) << keys.toString().toStdString();
    }
}

class KeyTexts : public test::StudioFixture {};

TEST_F(KeyTexts, TheButtonsAndTheTourNameTheirKeys) {
    EXPECT_EQ(test::need<QPushButton>(screen, QStringLiteral("LoadImage"))->toolTip().toStdString(),
              "Open a PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR file (Ctrl+O)");
    EXPECT_EQ(
        test::need<QPushButton>(screen, QStringLiteral("ExportNormal"))->toolTip().toStdString(),
        "Save the normal map at full size (Ctrl+E)");
    EXPECT_EQ(
        test::need<QPushButton>(screen, QStringLiteral("ExportHeight"))->toolTip().toStdString(),
        "Save the height map at full size (Ctrl+Shift+E)");
    press(Qt::Key_F1);
    auto* tour = test::need<QDialog>(screen, QStringLiteral("QuickTour"));
    EXPECT_EQ(
        test::need<QPushButton>(tour, QStringLiteral("ResetSettings"))->toolTip().toStdString(),
        "Every setting back to its default (Ctrl+Z undoes it)");
    tour->reject();
}

} // namespace
