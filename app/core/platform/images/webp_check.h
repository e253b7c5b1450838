#pragma once
// The walk over a WebP file's RIFF chunks that runs before libwebp sees the file.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <optional>

namespace veltrane {

struct WebPLayout {
    QSize size; // the canvas: what the decoder returns
    bool lossless = false;
};

// Why `bytes` cannot be read as a WebP, or nothing: the RIFF length, every chunk inside it, an
// image chunk whose own header gives the size, and metadata within the budget.
std::optional<QString> checkWebP(const QByteArray& bytes);

std::optional<WebPLayout> webpLayout(const QByteArray& bytes);

} // namespace veltrane
