#pragma once

#include "failure.h"

#include <QString>
#include <QStringList>

// Qt's own texts in Japanese whatever the session's locale, as the window is Japanese throughout:
// the fields' context menus, the scroll bars' menus, the message boxes' buttons, and QSerialPort's
// own reasons. The catalogues are Qt's: Debian's qt6-translations-l10n on Linux, and on Windows the
// ones built for the same Qt and shipped in the program's translations folder.
namespace QtJapanese {

// The catalogues loaded, by name.
QStringList catalogues();
// Where they are looked for: Qt's own translations folder, or translations beside the program
// on Windows, where Qt's folder is the one it was built into.
QString folder();
// Installs every catalogue on the running application; the failure names what could not be loaded.
[[nodiscard]] Failure install();

} // namespace QtJapanese
