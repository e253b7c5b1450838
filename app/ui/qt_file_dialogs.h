#pragma once
// The file dialogs the studio runs on: Qt's own, which are widgets.
#include "file_dialogs.h"

#include <functional>
#include <memory>

class QWidget;

namespace veltrane {

// Qt's dialogs (native where the platform has them). `parent` is asked for the dialogs' parent
// window each time one opens, since the window is made after the services; it may return null.
std::unique_ptr<FileDialogs> makeQtFileDialogs(std::function<QWidget*()> parent = {});

} // namespace veltrane
