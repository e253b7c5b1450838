#include "dialogs/quick_tour.h"

#include "keys/shortcut_table.h"
#include "main_screen_state.h"
#include "palette.h"
#include "sidebar/sidebar_blocks.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {
namespace {

QString tourText() {
    QStringList lines{
        QStringLiteral("1. Load a height map or a standard colour image."),
        QStringLiteral("2. Adjust photo prep, bump strength and filter scale."),
        QStringLiteral("3. Compare OpenGL and DirectX output."),
        QStringLiteral("4. Use the 3D tab to test the surface under a moving light."),
        QStringLiteral("5. Export the normal or height map as a PNG."),
        QString(),
    };
    lines << shortcutTourLines();
    lines << QString()
          // The examples' AO and roughness images were made elsewhere; say where ours come from.
          << QStringLiteral("Roughness and AO maps in the examples are reference inputs; the Maps "
                            "tab makes AO, curvature, roughness and ORM maps from your image.");
    return lines.join(QLatin1Char('\n'));
}

QPushButton* textButton(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromUtf8(name));
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QuickTour::QuickTour(MainScreenState& state, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("QuickTour"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quick tour"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto* title = textLabel(QStringLiteral("Quick tour"), palette::text, 20, QFont::DemiBold, this);
    title->setObjectName(QStringLiteral("QuickTourTitle"));
    column->addWidget(title);

    auto* text = textLabel(tourText(), palette::text, 13, QFont::Normal, this);
    text->setObjectName(QStringLiteral("QuickTourBody"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFixedWidth(430);
    column->addWidget(text);

    auto* buttons = new QDialogButtonBox(this);
    // The look is chosen before the box styles the button: a property set afterwards is not
    // seen by the style sheet, and the button would stay filled.
    buttons->addButton(textButton(QStringLiteral("Close"), "QuickTourClose"),
                       QDialogButtonBox::RejectRole);
    // Every setting of the sidebar and the stage's view back to the defaults, in the kept file
    // too; Ctrl+Z brings the settings back.
    QPushButton* reset = textButton(QStringLiteral("Reset settings"), "ResetSettings");
    reset->setToolTip(QStringLiteral("Every setting back to its default (%1 undoes it)")
                          .arg(keysText(KeyAction::Undo)));
    buttons->addButton(reset, QDialogButtonBox::ResetRole);
    connect(reset, &QPushButton::clicked, this, [this, &state] {
        state.resetSettings();
        state.showMessage(QStringLiteral("Settings reset to their defaults"));
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

} // namespace veltrane
