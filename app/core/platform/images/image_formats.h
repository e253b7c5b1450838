#pragma once
// The one list of the image formats Veltrane reads: their names in texts, file extensions, the
// names programs give them on the clipboard, and how each is recognised by its first bytes. The
// open dialog, drag and drop, paste, the command line and every message read it from here.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace veltrane {

enum class ImageFormat { Png, Jpeg, Gif, Bmp, Tiff, Tga, WebP, Exr };

struct ImageFormatEntry {
    ImageFormat format;
    const char* name;       // in texts: "PNG", "OpenEXR"
    const char* readerName; // the Qt image reader's name; null where the codec reads it itself
    std::array<const char*, 2> extensions;     // lower case, without the dot; null when unused
    std::array<const char*, 4> clipboardTypes; // MIME types; null when unused
};

// In the order texts name them; PNG first, which keeps 16 bits when a program offers several.
inline constexpr ImageFormatEntry kImageFormats[] = {
    {ImageFormat::Png, "PNG", "png", {"png"}, {"image/png"}},
    {ImageFormat::Jpeg,
     "JPEG",
     "jpeg",
     {"jpg", "jpeg"},
     {"image/jpeg", "image/jpg", "image/pjpeg"}},
    {ImageFormat::Gif, "GIF", "gif", {"gif"}, {"image/gif"}},
    {ImageFormat::Bmp,
     "BMP",
     "bmp",
     {"bmp"},
     {"image/bmp", "image/x-bmp", "image/x-ms-bmp", "image/x-win-bitmap"}},
    {ImageFormat::Tiff, "TIFF", nullptr, {"tif", "tiff"}, {"image/tiff", "image/x-tiff"}},
    {ImageFormat::Tga, "TGA", nullptr, {"tga"}, {"image/x-tga", "image/x-targa", "image/tga"}},
    {ImageFormat::WebP, "WebP", nullptr, {"webp"}, {"image/webp"}},
    {ImageFormat::Exr, "OpenEXR", nullptr, {"exr"}, {"image/x-exr", "image/aces"}},
};

namespace image_formats_detail {
template <auto Member> constexpr auto flattened() {
    constexpr std::size_t count = [] {
        std::size_t n = 0;
        for (const ImageFormatEntry& e : kImageFormats)
            for (const char* s : e.*Member)
                n += s != nullptr;
        return n;
    }();
    std::array<const char*, count> out{};
    std::size_t i = 0;
    for (const ImageFormatEntry& e : kImageFormats)
        for (const char* s : e.*Member)
            if (s)
                out[i++] = s;
    return out;
}
} // namespace image_formats_detail

// Every extension the codec reads, in alphabetical order, as the open dialog lists them.
inline constexpr auto kOpenImageExtensions = [] {
    auto all = image_formats_detail::flattened<&ImageFormatEntry::extensions>();
    std::sort(all.begin(), all.end(), [](const char* a, const char* b) {
        return std::string_view(a) < std::string_view(b);
    });
    return all;
}();

// The clipboard and drag types of encoded images the decoder reads, in the table's order.
inline constexpr auto kEncodedImageTypes =
    image_formats_detail::flattened<&ImageFormatEntry::clipboardTypes>();

const ImageFormatEntry& imageFormatEntry(ImageFormat format);

// The format `bytes` start like, or nothing. TGA has no signature: a header that holds together
// is taken for one, after every format that has a signature.
std::optional<ImageFormat> sniffImageFormat(const QByteArray& bytes);

// "PNG", "JPEG", ...: for messages.
QString imageFormatName(ImageFormat format);
// The name Qt's image readers know the format by: "png", "jpeg", ...; empty for the formats the
// codec reads itself.
QByteArray imageFormatReaderName(ImageFormat format);

// "PNG, JPEG, GIF, BMP, TIFF, TGA, WebP or OpenEXR": the formats read, for help and messages.
QString imageFormatList();

} // namespace veltrane
