#include "ico_file.h"

#include <QDataStream>
#include <QIODevice>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int paletteSize = 16;
constexpr int bitsPerPixel = 4;
constexpr int bitmapInfoHeaderSize = 40;
constexpr int iconDirSize = 6;
constexpr int iconDirEntrySize = 16;

bool isOpaque(QRgb pixel)
{
    return qAlpha(pixel) >= 128;
}

// Rows of a device-independent bitmap start on 32-bit boundaries.
int rowBytes(int width, int bits)
{
    return (width * bits + 31) / 32 * 4;
}

// The image's colours, black first: a transparent pixel is drawn with index 0, and black there
// leaves the screen under the mask unchanged. Empty when the image has more than 16.
std::optional<QList<QRgb>> paletteOf(const QImage &image)
{
    QList<QRgb> palette {qRgb(0, 0, 0)};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (!isOpaque(pixel))
                continue;
            const QRgb colour = qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
            if (palette.contains(colour))
                continue;
            if (palette.size() == paletteSize)
                return std::nullopt;
            palette.append(colour);
        }
    }
    palette.resize(paletteSize, qRgb(0, 0, 0));
    return palette;
}

int paletteIndex(const QList<QRgb> &palette, QRgb pixel)
{
    return isOpaque(pixel) ? int(palette.indexOf(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel))))
                           : 0;
}

// The colour bitmap, bottom row first as bitmaps are stored, two pixels a byte, left one high.
QByteArray colourBits(const QImage &image, const QList<QRgb> &palette)
{
    const int stride = rowBytes(image.width(), bitsPerPixel);
    QByteArray bits(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        char *row = bits.data() + (image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            const int index = paletteIndex(palette, image.pixel(x, y));
            row[x / 2] = char(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
    }
    return bits;
}

// The mask, bottom row first, one bit a pixel, leftmost the highest; a set bit is transparent.
QByteArray maskBits(const QImage &image)
{
    const int stride = rowBytes(image.width(), 1);
    QByteArray bits(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        char *row = bits.data() + (image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            if (!isOpaque(image.pixel(x, y)))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return bits;
}

// One icon image: a BITMAPINFOHEADER whose height counts the colour bitmap and the mask, the
// palette, then both bitmaps.
QByteArray iconImage(const QImage &image, const QList<QRgb> &palette)
{
    const QByteArray colour = colourBits(image, palette);
    const QByteArray mask = maskBits(image);

    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(bitmapInfoHeaderSize) << qint32(image.width()) << qint32(2 * image.height())
        << quint16(1) << quint16(bitsPerPixel) << quint32(0) // uncompressed
        << quint32(colour.size() + mask.size()) << qint32(0) << qint32(0) << quint32(paletteSize)
        << quint32(0);
    for (const QRgb entry : palette)
        out << quint8(qBlue(entry)) << quint8(qGreen(entry)) << quint8(qRed(entry)) << quint8(0);
    out.writeRawData(colour.constData(), int(colour.size()));
    out.writeRawData(mask.constData(), int(mask.size()));
    return data;
}

} // namespace

QByteArray IcoFile::sixteenColour(const QList<QImage> &images, QString *error)
{
    QList<QByteArray> entries;
    for (const QImage &image : images) {
        if (image.width() > 256 || image.height() > 256) {
            *error
                = u"%1 x %2 is larger than an icon can be"_s.arg(image.width()).arg(image.height());
            return {};
        }
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        const std::optional<QList<QRgb>> palette = paletteOf(argb);
        if (!palette) {
            *error = u"a %1 x %2 image has more than 16 colours"_s.arg(image.width())
                         .arg(image.height());
            return {};
        }
        entries.append(iconImage(argb, *palette));
    }

    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(entries.size()); // reserved, type icon, count
    quint32 offset = iconDirSize + iconDirEntrySize * quint32(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // A width or height of 256 is written as 0.
        out << quint8(images[i].width() % 256) << quint8(images[i].height() % 256)
            << quint8(paletteSize) << quint8(0) << quint16(1) << quint16(bitsPerPixel)
            << quint32(entries[i].size()) << offset;
        offset += quint32(entries[i].size());
    }
    for (const QByteArray &entry : std::as_const(entries))
        out.writeRawData(entry.constData(), int(entry.size()));
    return data;
}
