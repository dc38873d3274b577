#include "strip/program_icon.h"

#include <QApplication>
#include <QIcon>

// The icon lives in a resource of the forms' static library; nothing else
// refers to it, so the linker keeps it only when it is initialised by name.
static void initQuorelResources() { Q_INIT_RESOURCE(quorel); }

namespace quorel {

QString programIconPath() {
    initQuorelResources();
    return QStringLiteral(":/quorel/quorel-32.png");
}

void useProgramIcon() { QApplication::setWindowIcon(QIcon(programIconPath())); }

}  // namespace quorel
