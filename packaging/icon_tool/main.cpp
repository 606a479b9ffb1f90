// korvane-icons: turns the window's XPM icons into the files the desktops want, at build time,
// so that the XPMs stay the only icon source.
//
//   korvane-icons png INPUT.xpm OUTPUT.png
//   korvane-icons ico OUTPUT.ico INPUT.xpm...

#include "ico_file.h"

#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

void complain(const QString &message)
{
    std::fprintf(stderr, "korvane-icons: %s\n", qPrintable(message));
}

std::optional<QImage> load(const QString &path)
{
    const QImage image(path);
    if (image.isNull()) {
        complain(u"cannot read %1"_s.arg(path));
        return std::nullopt;
    }
    return image;
}

// Writes through a temporary file, so that a failed run never leaves a partial output that the
// build would take as up to date.
bool save(const QString &path, const std::function<bool(QIODevice &)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        complain(u"cannot write %1: %2"_s.arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool writePng(const QString &input, const QString &output)
{
    const std::optional<QImage> image = load(input);
    if (!image)
        return false;
    // Always RGBA, so the PNG keeps the XPM's transparency whatever format the reader chose.
    const QImage rgba = image->convertToFormat(QImage::Format_ARGB32);
    return save(output, [&rgba](QIODevice &file) { return rgba.save(&file, "PNG"); });
}

bool writeIco(const QString &output, const QStringList &inputs)
{
    QList<QImage> images;
    for (const QString &input : inputs) {
        const std::optional<QImage> image = load(input);
        if (!image)
            return false;
        images.append(*image);
    }
    QString error;
    const QByteArray ico = IcoFile::sixteenColour(images, &error);
    if (ico.isEmpty()) {
        complain(u"%1: %2"_s.arg(output, error));
        return false;
    }
    return save(output, [&ico](QIODevice &file) { return file.write(ico) == ico.size(); });
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);

    if (arguments.size() == 3 && arguments[0] == "png"_L1)
        return writePng(arguments[1], arguments[2]) ? 0 : 1;
    if (arguments.size() >= 3 && arguments[0] == "ico"_L1)
        return writeIco(arguments[1], arguments.mid(2)) ? 0 : 1;

    complain(u"usage: korvane-icons png INPUT.xpm OUTPUT.png | ico OUTPUT.ico INPUT.xpm..."_s);
    return 2;
}
