// The stage area and the studio's dialogs.
#include "main_screen.h"
#include "palette.h"
#include "spinner.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace veltrane {

// Builds the area beside the sidebar and the help dialog. buildStageArea creates a page stack
// whose loading page holds a centred spinner and keeps the stack and the page in members.
// refreshStage later uses both to bring that page forward while the shaders are not ready, so the
// build has to come first. showHelp stands apart and shares no state with them.
QWidget* MainScreen::buildStageArea() {
    auto* stage = new QWidget(this);
    stage->setObjectName(QStringLiteral("Stage"));
    auto* column = new QVBoxLayout(stage);
    column->setContentsMargins(24, 20, 24, 20);
    viewportPages_ = new QStackedWidget(stage);
    loadingPage_ = new QWidget(viewportPages_);
    auto* centre = new QVBoxLayout(loadingPage_);
    centre->addStretch(1);
    auto* spinner = new Spinner(loadingPage_);
    spinner->setObjectName(QStringLiteral("StageSpinner"));
    centre->addWidget(spinner, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    viewportPages_->addWidget(loadingPage_);
    column->addWidget(viewportPages_, 1);
    stage_ = stage;
    return stage;
}

// setCurrentWidget needs a page that is already in the stack, which buildStageArea sees to. With
// shadersReady true the current page is left as it is.
void MainScreen::refreshStage(const StudioFields& f, bool shadersReady) {
    // Until the programs are in, the viewport shows its spinner.
    if (!shadersReady)
        viewportPages_->setCurrentWidget(loadingPage_);
}

// Makes a new dialog on each call and leaves it to delete itself, so no pointer is kept.
void MainScreen::showHelp() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("QuickTour"));
    // Closing through reject also deletes the dialog; without this flag closed dialogs would pile
    // up as children of the main screen.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Quick tour"));
    dialog->setModal(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Quick tour"), dialog);
    title->setObjectName(QStringLiteral("QuickTourTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    column->addWidget(title);

    // The empty string in the list becomes a blank line that sets the closing note apart from the
    // steps.
    const QString body =
        QStringList{
            QStringLiteral("1. Load a height map or a standard colour image."),
            QStringLiteral("2. Adjust photo prep, bump strength and filter scale."),
            QStringLiteral("3. Compare OpenGL and DirectX output."),
            QStringLiteral("4. Use the 3D tab to test the surface under a moving light."),
            QStringLiteral("5. Export the normal or height map as a PNG."),
            QString(),
            QStringLiteral("Roughness and AO maps in the examples are reference inputs; this build "
                           "generates height and normal maps."),
        }
            .join(QLatin1Char('\n'));
    auto* text = new QLabel(body, dialog);
    text->setObjectName(QStringLiteral("QuickTourBody"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // A fixed width gives the word-wrapped label a definite height to ask for.
    text->setFixedWidth(430);
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, palette::text);
    text->setPalette(tp);
    column->addWidget(text);

    // A button with the reject role makes the box emit rejected, so the connection below closes
    // the dialog without a handler on the button.
    auto* buttons = new QDialogButtonBox(dialog);
    auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setProperty("variant", QStringLiteral("text"));
    close->setCursor(Qt::PointingHandCursor);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // open returns at once, so the dialog must live on the heap and outlast this call.
    dialog->open();
}

} // namespace veltrane
