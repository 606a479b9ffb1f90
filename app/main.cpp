#include "cid.h"
#ifdef Q_OS_UNIX
#include "termination_watch.h"
#endif

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Korvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QApplication::setWindowIcon(CID::icon());
    // Lets the desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(u"io.github.korvane.Korvane"_s);

    CID window;
    // Being told to end, by a signal or by the desktop session ending, closes the window, so a
    // call that is up is hung up first.
#ifdef Q_OS_UNIX
    TerminationWatch termination;
    QObject::connect(&termination, &TerminationWatch::terminationRequested, &window, &CID::close);
#endif
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager &) { window.close(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &CID::close);

    window.show();
    return app.exec();
}
