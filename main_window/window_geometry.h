#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <string_view>

// The window's size and where each of its controls stands, in twips (1/1440 inch), the unit its
// layout was drawn in, so that it keeps its proportions at any resolution. The one table of them:
// the window reads it, and so do the tests that hold the window to it or click on its controls.
namespace WindowGeometry {

inline constexpr QSize kWindow(6990, 3210);

struct Place
{
    // The control's object name.
    std::u16string_view name;
    QRect twips;
};

inline constexpr Place kControls[] = {
    {u"Rx1", QRect(90, 105, 3315, 2490)},         {u"Tx1", QRect(3480, 120, 3405, 2490)},
    {u"Tx1Port", QRect(120, 2760, 480, 270)},     {u"Label3", QRect(720, 2760, 855, 195)},
    {u"Tx1Number", QRect(1680, 2760, 1935, 270)}, {u"Label1", QRect(3720, 2760, 855, 195)},
    {u"dial1", QRect(4560, 2760, 1080, 330)},     {u"hang1", QRect(5760, 2760, 1080, 330)},
};

// Where the control named `name` stands; every control of the window has its place here.
constexpr QRect twipsOf(std::u16string_view name)
{
    for (const Place &place : kControls) {
        if (place.name == name)
            return place.twips;
    }
    qFatal("the window has no place for a control named %s",
           qPrintable(QStringView(name).toString()));
}

// A length in twips as pixels at `dpi` dots per inch.
constexpr int pixels(int twips, int dpi)
{
    return qRound(twips * dpi / 1440.0);
}

constexpr QSize pixels(QSize twips, int dpi)
{
    return QSize(pixels(twips.width(), dpi), pixels(twips.height(), dpi));
}

constexpr QRect pixels(QRect twips, int dpi)
{
    return QRect(pixels(twips.x(), dpi), pixels(twips.y(), dpi), pixels(twips.width(), dpi),
                 pixels(twips.height(), dpi));
}

} // namespace WindowGeometry
