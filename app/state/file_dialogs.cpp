#include "file_dialogs.h"

namespace veltrane {

// Services without folders or questions cancel.
QCoro::Task<Result<std::optional<QString>>> FileDialogs::chooseFolder(const QString&,
                                                                      const QString&) {
    co_return std::optional<QString>();
}
QCoro::Task<FileDialogs::Replacing> FileDialogs::confirmReplacing(const QString&,
                                                                  const QStringList&) {
    co_return Replacing::Cancel;
}

} // namespace veltrane
