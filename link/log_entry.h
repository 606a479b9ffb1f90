#pragma once

#include <QString>
#include <QTime>

// One entry of a traffic pane: "(" HH:MM:SS ") " and the text, with nothing after it.
QString logEntry(QTime time, QStringView text);
