#pragma once
// Finding the real window's widgets by name. A widget that is not there fails the test with its
// name (gtest reports the exception) instead of crashing the suite on a null pointer.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace veltrane::test {

struct MissingWidget : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <typename T> T* need(const QObject* root, const QString& name) {
    if (!root)
        throw MissingWidget("no window to look for \"" + name.toStdString() + "\" in");
    T* found = root->findChild<T*>(name);
    if (!found)
        throw MissingWidget("no widget named \"" + name.toStdString() + "\"");
    return found;
}
template <typename T> T* need(const QObject& root, const QString& name) {
    return need<T>(&root, name);
}
template <typename T, typename U> T* need(const std::unique_ptr<U>& root, const QString& name) {
    return need<T>(root.get(), name);
}

// The first widget of the type that `matches`; `what` names it in the failure.
template <typename T>
T* needWhere(const QObject* root, const std::function<bool(T*)>& matches, const QString& what) {
    for (T* candidate : root->findChildren<T*>())
        if (matches(candidate))
            return candidate;
    throw MissingWidget("no widget " + what.toStdString());
}

} // namespace veltrane::test
