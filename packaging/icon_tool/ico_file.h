#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace IcoFile {

// A Windows icon file holding each image as a 4-bit (16-colour) bitmap with a 1-bit mask, so
// that it shows the same on every Windows down to the oldest 16-colour displays. Pixels less
// than half opaque become transparent. Returns an empty array and sets *error when an image
// has more than 16 colours or is larger than 256 x 256.
QByteArray sixteenColour(const QList<QImage> &images, QString *error);

} // namespace IcoFile
