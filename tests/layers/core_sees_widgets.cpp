// Compiled as the core: the core has no widgets.
#include <QWidget>
