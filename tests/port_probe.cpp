// Opens a port the way Korvane does, from a process of its own, and prints what happened:
// "opened", or the report the user would read. Usage: port_probe PORTFIELD
#include "serial_link.h"
#include "traffic_log.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString field = app.arguments().value(1);
    TrafficLog rx;
    TrafficLog tx;
    SerialLink link(rx, tx, [&] { return field; });
    const Failure failure = link.init1com();
    QTextStream(stdout) << (failure ? *failure : u"opened"_s) << Qt::endl;
    return failure ? 1 : 0;
}
