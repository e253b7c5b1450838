#pragma once
// A value or the failing service's own error text: the explicit failure value of the platform
// layer.
#include <QString>
#include <optional>
#include <utility>

namespace veltrane {

struct Error {
    QString message;
};

template <typename T> class Result {
public:
    Result(T value)
        : value_(std::move(value)) {}
    Result(Error error)
        : error_(std::move(error.message)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& value() { return *value_; }
    const T& value() const { return *value_; }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    const QString& error() const { return error_; }

private:
    std::optional<T> value_;
    QString error_;
};

} // namespace veltrane
