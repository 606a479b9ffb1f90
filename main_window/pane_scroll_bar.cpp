#include "pane_scroll_bar.h"

#include <QPaintEvent>
#include <QSignalBlocker>
#include <QStyleOptionSlider>

#include <algorithm>
#include <limits>

PaneScrollBar::PaneScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, [this](int value) {
        if (!m_held)
            Q_EMIT movedByReader(value);
    });
}

int PaneScrollBar::valueOf(qsizetype position) const
{
    return int(std::min<qsizetype>(position >> m_shift, std::numeric_limits<int>::max()));
}

std::optional<qsizetype> PaneScrollBar::topAt(int value) const
{
    if (value >= maximum())
        return {};
    return qsizetype(value) << m_shift;
}

bool PaneScrollBar::showView(const View &view)
{
    m_shift = 0;
    while ((view.size >> m_shift) > (1 << 30))
        ++m_shift;
    const int top = valueOf(view.endTop);
    const int value = view.atEnd ? top : std::min(top, valueOf(view.top));
    m_held = true;
    // Qt's scroll area lays itself out again at the loop's next turn after every change of range,
    // to show or hide the bar: not needed when the bar stays as it is and the value in range.
    const bool comesOrGoes = (maximum() > 0) != (top > 0);
    {
        const QSignalBlocker unseen(!comesOrGoes && this->value() <= top ? this : nullptr);
        setRange(0, top);
    }
    setPageStep(std::max(1, valueOf(view.bottom) - valueOf(view.top)));
    {
        // The view moving on is not the user scrolling: Qt's scroll area would flash the bar for
        // it, a timer of its own after every entry. The pane redraws its view itself.
        const QSignalBlocker unflashed(this);
        setValue(value);
    }
    m_held = false;
    updateIfChanged();
    return comesOrGoes;
}

void PaneScrollBar::sliderChange(SliderChange change)
{
    // The page changes with what is on screen, nearly every refresh, and the handle seldom with it.
    if (change != SliderValueChange && change != SliderRangeChange && change != SliderStepsChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    // A new range, page and value come one after the other; only where they end up counts. Within
    // showView, which looks at the bar itself once it is done.
    if (m_held || m_checkPending)
        return;
    m_checkPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_checkPending = false;
            updateIfChanged();
        },
        Qt::QueuedConnection);
}

void PaneScrollBar::paintEvent(QPaintEvent *event)
{
    if ((QRegion(rect()) - event->region()).isEmpty()) {
        m_drawn = look();
    } else {
        // Qt draws a part under the pointer as it comes, goes or presses, and with Qt 6.8's Fusion
        // that part leaves out the line between an arrow and the trough, which looks different
        // too: the whole bar follows.
        m_drawn.reset();
        update();
    }
    QScrollBar::paintEvent(event);
}

PaneScrollBar::Look PaneScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}

void PaneScrollBar::updateIfChanged()
{
    if (look() != m_drawn)
        update();
}
