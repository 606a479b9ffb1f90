#include "cid.h"
#include "fatal_end.h"
#include "qt_japanese.h"
#include "start_up_choices.h"
#include "termination_watch.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // Korvane has no command line. Qt would otherwise take options such as -stylesheet FILE or
    // -qwindowtitle from it, so it sees the program's name alone.
    if (argc > 1)
        std::fputs("korvane: コマンドライン引数は受け付けません。無視します。\n", stderr);
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    const std::unique_ptr<QApplication> app = makeApplication(qtArgc, qtArgv);
    QApplication::setApplicationName(u"Korvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    if (const Failure failure = QtJapanese::install())
        std::fprintf(stderr, "korvane: %s\n", qUtf8Printable(*failure));
    QApplication::setWindowIcon(CID::icon());
    // Lets the desktop match the window to its menu entry.
    QGuiApplication::setDesktopFileName(u"io.github.korvane.Korvane"_s);

    CID window;
    // Being told to end closes the window, so a call that is up is hung up first.
    TerminationWatch termination(*app);
    QObject::connect(&termination, &TerminationWatch::terminationRequested, &window,
                     &CID::endFromOutside);

    window.show();
    // The port opens only from the event loop. Installed last, the exit handler runs first
    // when Qt calls exit().
    FatalEnd::hangUpFirst();
    return QApplication::exec();
}
