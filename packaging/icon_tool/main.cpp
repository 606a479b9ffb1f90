// korvane-icons: turns one of the window's XPM icons into a PNG for the desktops, at build time,
// so that the XPMs stay the only icon source.
//
//   korvane-icons INPUT.xpm OUTPUT.png [FACTOR]
//
// FACTOR (default 1) enlarges the pixel art by repeating each pixel FACTOR times each way, so
// that the larger renditions keep the drawing's 16 colours and hard edges.

#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

bool complain(const QString &message)
{
    std::fprintf(stderr, "korvane-icons: %s\n", qPrintable(message));
    return false;
}

bool writePng(const QString &input, const QString &output, int factor)
{
    const QImage image(input);
    if (image.isNull())
        return complain(u"cannot read %1"_s.arg(input));
    // Always RGBA, so the PNG keeps the XPM's transparency whatever format the reader chose.
    const QImage rgba
        = image.convertToFormat(QImage::Format_ARGB32)
              .scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Through a temporary file, so that a failed run never leaves a partial output that the
    // build would take as up to date.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || !rgba.save(&file, "PNG") || !file.commit())
        return complain(u"cannot write %1: %2"_s.arg(output, file.errorString()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    bool isNumber = true;
    const int factor = arguments.size() == 3 ? arguments[2].toInt(&isNumber) : 1;
    if ((arguments.size() == 2 || arguments.size() == 3) && isNumber && factor >= 1)
        return writePng(arguments[0], arguments[1], factor) ? 0 : 1;

    complain(u"usage: korvane-icons INPUT.xpm OUTPUT.png [FACTOR]"_s);
    return 2;
}
