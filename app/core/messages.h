#pragma once
// The texts a user reads when something fails, shared by the studio's notices and veltrane-cli's
// error lines so both say the same thing for the same fault.
#include <QString>

namespace veltrane::messages {

inline QString couldNotOpenImage(const QString& why) {
    return QStringLiteral("Could not open the image: %1").arg(why);
}
inline QString couldNotDecodeImage(const QString& why) {
    return QStringLiteral("Could not decode that image: %1").arg(why);
}
inline QString exportFailed(const QString& why) {
    return QStringLiteral("Export failed: %1").arg(why);
}
inline QString photoPrepFailed(const QString& why) {
    return QStringLiteral("Photo prep failed: %1").arg(why);
}
inline QString assetLoadError(const QString& why) {
    return QStringLiteral("Shader / asset load error: %1").arg(why);
}
inline QString notEnoughMemory() {
    return QStringLiteral("not enough memory");
}
inline QString encodingFailed() {
    return QStringLiteral("Bad state: PNG encoding failed");
}

} // namespace veltrane::messages
