#include "sidebar/slider_value_editor.h"

#include "keys/shortcut_table.h"
#include "palette.h"
#include "sidebar/slider_row.h"
#include "sidebar/studio_slider.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <cmath>

namespace veltrane {

bool parseTypedNumber(const QString& text, double* value) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.replace(QChar(0x2212), QLatin1Char('-')); // a typographic minus
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

SliderValueEditor::SliderValueEditor(SliderRow* row, Hooks hooks)
    : QObject(row)
    , row_(row)
    , label_(row->label())
    , hooks_(std::move(hooks)) {
    row_->label()->installEventFilter(this);
    row_->installEventFilter(this);
    row_->setContextMenuPolicy(Qt::DefaultContextMenu);
}

bool SliderValueEditor::onValue(double x) const {
    // The label reads "{name}: {value}"; the value starts after the name and its colon.
    const QLabel* label = row_->label();
    const int nameWidth =
        label->fontMetrics().horizontalAdvance(row_->labelText() + QStringLiteral(":"));
    return x > label->contentsRect().left() + nameWidth;
}

bool SliderValueEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::MouseButtonDblClick) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        if (onValue(e->position().x()))
            openField();
        else if (hooks_.reset)
            hooks_.reset();
        return true;
    }
    if (watched == row_ && event->type() == QEvent::ContextMenu) {
        showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // Leaving the field by a click elsewhere or Tab keeps the value as it was.
    if (watched == field_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        close();
        return false;
    }
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        keyMatches(KeyAction::CancelTyping, static_cast<QKeyEvent*>(event))) {
        close();
        return true;
    }
    return false;
}

void SliderValueEditor::showMenu(const QPoint& globalPos) {
    auto* menu = new QMenu(row_);
    menu->setObjectName(QStringLiteral("SliderMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* reset =
        menu->addAction(QStringLiteral("Reset to default (%1)").arg(hooks_.defaultText));
    connect(reset, &QAction::triggered, this, [this] {
        if (hooks_.reset)
            hooks_.reset();
    });
    menu->addAction(QStringLiteral("Type a value…"), this, [this] { openField(); });
    menu->popup(globalPos);
}

void SliderValueEditor::openField() {
    if (!field_) {
        field_ = new QLineEdit(row_);
        field_->setObjectName(QStringLiteral("SliderValueField"));
        field_->setAccessibleName(row_->labelText());
        field_->installEventFilter(this);
        connect(field_, &QLineEdit::returnPressed, this, &SliderValueEditor::commit);
    }
    const QLabel* label = row_->label();
    const int x = label->x() +
                  label->fontMetrics().horizontalAdvance(row_->labelText() + QStringLiteral(": ")) -
                  4;
    field_->setGeometry(x, label->y() - 3, 76, label->height() + 6);
    field_->setText(hooks_.valueText ? hooks_.valueText() : QString());
    field_->setStyleSheet(QString());
    field_->setToolTip(QString());
    field_->show();
    field_->raise();
    field_->selectAll();
    field_->setFocus(Qt::OtherFocusReason);
}

void SliderValueEditor::commit() {
    if (!field_)
        return;
    double v = 0;
    if (parseTypedNumber(field_->text(), &v) && hooks_.enter && hooks_.enter(v)) {
        close();
        return;
    }
    // Not a value the setting takes: the field stays, marked, until it is mended or left.
    field_->setStyleSheet(QStringLiteral("QLineEdit#SliderValueField { border: 1px solid %1; }")
                              .arg(palette::error.name()));
    field_->setToolTip(hooks_.rangeText);
    field_->selectAll();
}

void SliderValueEditor::close() {
    if (!field_ || field_->isHidden())
        return;
    field_->hide();
    row_->slider()->setFocus(Qt::OtherFocusReason);
}

} // namespace veltrane
