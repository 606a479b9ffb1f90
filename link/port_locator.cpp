#include "port_locator.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace PortLocator {

QString linkFolder()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME, falling back to ~/.config, on Linux.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + "/korvane/ports"_L1;
}

QString linkPath(int number)
{
    return linkFolder() + "/com"_L1 + QString::number(number);
}

QString devicePath(int number)
{
#ifdef Q_OS_WIN
    // The device namespace's name, which COM10 and above need and the others take too.
    return number > 0 ? "\\\\.\\COM"_L1 + QString::number(number) : QString();
#else
    const QFileInfo link(linkPath(number));
    if (link.isSymLink() || link.exists())
        return link.absoluteFilePath();

    struct Range
    {
        int first;
        QLatin1StringView stem;
    };
    static constexpr Range ranges[]
        = {{1, "/dev/ttyS"_L1}, {33, "/dev/ttyUSB"_L1}, {65, "/dev/ttyACM"_L1}};
    for (const Range &range : ranges) {
        if (number >= range.first && number < range.first + 32)
            return range.stem + QString::number(number - range.first);
    }
    return {};
#endif
}

} // namespace PortLocator
