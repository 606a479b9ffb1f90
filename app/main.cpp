#include "cid.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Korvane"_s);
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    QApplication::setWindowIcon(CID::icon());

    CID window;
    window.show();
    return app.exec();
}
