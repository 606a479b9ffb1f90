#pragma once

#include "cid.h"
#include "reference_view.h"
#include "traffic_log.h"
#include "traffic_pane.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPoint>
#include <QScrollBar>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <optional>

// Whether the pane brought what it shows up to date with its log, as it does at the end of a
// frame, and drew it.
[[nodiscard]] inline bool upToDate(const TrafficPane &pane)
{
    return QTest::qWaitFor([&pane] { return !pane.refreshPending(); });
}

// Numbered lines, "line 0" to "line <count - 1>", each ended by CR LF.
inline QString manyLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    return text;
}

// The scroll bar as its style is told of it, at its value now, with every part of it.
inline QStyleOptionSlider styleOptionOf(const QScrollBar &bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.upsideDown = bar.invertedAppearance();
    return option;
}

// Where a part of the scroll bar is, in the bar's coordinates, as its style places it now.
inline QPoint centreOf(const QScrollBar &bar, QStyle::SubControl control)
{
    const QStyleOptionSlider option = styleOptionOf(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, control, &bar).center();
}

// The size and the font a pane has: those of the window's receive pane, where a reader reads what
// the device sent, at the resolution the test runs at.
struct PaneLook
{
    QSize size;
    QFont font;
};

inline PaneLook receivePaneLook()
{
    const CID window;
    const auto *pane = window.findChild<TrafficPane *>(QStringLiteral("Rx1"));
    return {pane->size(), pane->font()};
}

// A log and the pane that shows it, of `size` where one is given: where the pane tests start. A
// test names the two as `auto &[log, pane] = rig`, gives the pane what it must hold before it is
// shown, if anything, and verifies show() before it goes on.
struct PaneRig
{
    explicit PaneRig(std::optional<QSize> size = {})
    {
        if (size)
            pane.resize(*size);
    }

    // Shows the pane; whether it came on screen and drew what it holds.
    [[nodiscard]] bool show()
    {
        pane.show();
        return QTest::qWaitForWindowExposed(&pane) && upToDate(pane);
    }

    TrafficLog log;
    TrafficPane pane {log};
};

// The pane, holding `logged`, and beside it the plain text view it is held against, of the same
// size and font and given the text as copying gives the pane's.
struct PaneAndReference
{
    PaneAndReference(const QString &logged, QSize size)
        : rig(size)
        , referenceView(holding(rig, logged), size, rig.pane.font())
    { }
    // Both with the size and the font of `look`.
    PaneAndReference(const QString &logged, const PaneLook &look)
        : rig(look.size)
        , referenceView(holding(rig, logged, look.font), look.size, look.font)
    { }

    // Shows both; whether both came on screen, the pane drew what it holds, and their views are
    // as wide, so that the same text wraps into the same rows.
    [[nodiscard]] bool show()
    {
        pane.show();
        return QTest::qWaitForWindowExposed(&pane) && referenceView.show() && upToDate(pane)
            && pane.viewport()->width() == reference.viewport()->width();
    }

    PaneRig rig;
    ReferenceView referenceView;
    TrafficLog &log = rig.log;
    TrafficPane &pane = rig.pane;
    QPlainTextEdit &reference = referenceView.edit;

private:
    // What the rig's pane shows once its log holds `logged`, in `font` where one is given.
    static QString holding(PaneRig &rig, const QString &logged,
                           const std::optional<QFont> &font = {})
    {
        if (font)
            rig.pane.setFont(*font);
        rig.log.append(logged);
        return rig.pane.copiedText(0, rig.log.size());
    }
};
