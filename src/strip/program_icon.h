#pragma once
// The program's icon, from the forms' resources: shown by every window of
// the program (the strip, the panel, its dialogs and the About box).

#include <QString>

namespace quorel {

// The icon's resource path, also the About box's picture.
QString programIconPath();
// Makes it the icon of every window of the program, made or to be made.
void useProgramIcon();

}  // namespace quorel
