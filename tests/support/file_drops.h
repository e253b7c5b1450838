#pragma once
// Drags and drops delivered as the window system does: to the window, which passes them to the
// widget under the point that takes drops.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace veltrane::test {

inline std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// Enters the window at `pos` (window coordinates) and moves once; true when the drag is taken.
inline bool dragInto(QWidget* window, QPoint pos, const QMimeData* data) {
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos + QPoint(4, 4), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &move);
    return move.isAccepted();
}

inline void dropOn(QWidget* window, QPoint pos, const QMimeData* data) {
    QDropEvent drop(QPointF(pos + QPoint(4, 4)), Qt::CopyAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(window->windowHandle(), &drop);
}

// A drag of the file at `path` into `window` at `pos`, dropped there; false when the drag is not
// taken (and nothing is dropped).
inline bool dropFile(QWidget* window, QPoint pos, const QString& path) {
    const auto data = filesData({path});
    if (!dragInto(window, pos, data.get()))
        return false;
    dropOn(window, pos, data.get());
    return true;
}

inline void leave(QWidget* window) {
    QDragLeaveEvent leaving;
    QApplication::sendEvent(window->windowHandle(), &leaving);
}

} // namespace veltrane::test
