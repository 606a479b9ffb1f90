// orca_panes status MB | orca_panes reading: a receive pane of the window's size and font, and
// beside it in the same window the read-only plain text view it is held against, holding the same
// text: MB megabytes of status lines, or a few entries that wrap, in sentences, for reading.
// Prints "ready" once both are shown and drawn; then each line "pane" or "reference" on its
// standard input gives that view the focus, as a click would. orca_reading.py drives them with
// keys and times what a screen reader makes of each.
#include "device_text.h"
#include "pane_rig.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Entries a reader reads word by word and line by line: sentences, marks, and an entry long
// enough to wrap at the pane's width twice.
const QString kReading
    = u"(10:15:03) RING:OFF\r\n(10:15:04) STATUS: line 1 idle, line 2 busy. Caller 0312345678? "_s
      u"OK!\r\n(10:15:05) The device reports every line it watches, one after the other, and "_s
      u"each report is long enough to be wrapped at the width of the pane. Then it waits. It "_s
      u"goes on with the next report once a second has passed, or once the line it watches "_s
      u"changes.\r\n(10:15:06) DIAL:ON 0312345678\r\n(10:15:07) END"_s;

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QString text;
    if (arguments.size() == 3 && arguments[1] == u"status"_s)
        text = DeviceText::statusLines(arguments[2].toLongLong() * DeviceText::kMB);
    else if (arguments.size() == 2 && arguments[1] == u"reading"_s)
        text = kReading;
    if (text.isEmpty()) {
        QTextStream(stderr) << "usage: orca_panes status MB | orca_panes reading\n";
        return 2;
    }

    // One window, so that the focus goes from one view to the other as a screen reader follows
    // it inside a window; made first, so that it goes last, when the views have left it.
    QWidget window;
    PaneAndReference views(text, receivePaneLook());
    text.clear();
    window.setWindowTitle(u"Views"_s);
    views.pane.setParent(&window);
    views.pane.setAccessibleName(u"Korvane pane"_s);
    views.reference.setParent(&window);
    views.reference.setAccessibleName(u"Reference view"_s);
    views.reference.move(views.pane.width() + 10, 0);
    window.resize(views.pane.width() * 2 + 10, views.pane.height());
    window.show();
    if (!views.show()) {
        QTextStream(stderr) << "the views did not come on screen alike\n";
        return 1;
    }
    // The pane shows a log from its end, where the caret is; the view starts there too.
    views.reference.moveCursor(QTextCursor::End);
    QTextStream(stdout) << "ready " << window.winId() << Qt::endl;

    QSocketNotifier commands(0, QSocketNotifier::Read);
    QTextStream input(stdin);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const QString command = input.readLine();
        if (command == u"pane"_s)
            views.pane.setFocus(Qt::MouseFocusReason);
        else if (command == u"reference"_s)
            views.reference.setFocus(Qt::MouseFocusReason);
        else
            app.quit();
    });
    return app.exec();
}
