#pragma once

#include "row_layouts.h"
#include "view_place.h"

#include <QPalette>

class QPainter;

// Draws the rows of a view that meet the dirty rectangle, with the selection and the caret, over
// the view's base; the rows outside it are not drawn at all, as their glyphs would cost even
// clipped away.
class PaneRenderer
{
public:
    struct Marks
    {
        qsizetype selectionStart = 0;
        qsizetype selectionEnd = 0;
        // None where the view has no focus.
        std::optional<qsizetype> caret;
    };

    static void paint(QPainter &painter, const QRect &dirty, const QPalette &palette,
                      const ViewPlace &place, const RowLayouts &rows, const Marks &marks);
};
