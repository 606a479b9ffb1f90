#pragma once

#include <QString>

#include <vector>

class CID;
class QPlainTextEdit;

// The panes the append benchmarks log to: empty, full of status lines, or holding one line that
// never ends, and the entry each of them receives.
namespace PaneCases {

enum class Shape { Lines, EndlessLine };

struct Case
{
    const char *name;
    Shape shape;
    qsizetype size;
};

const std::vector<Case> &all();

// What the pane holds before the benchmark, and the entry it then receives again and again.
QString filling(const Case &c);
QString entry(const Case &c);

// The first window of a process pays for loading fonts and filling glyph caches; no measured one
// should.
void warmUp();

// A plain QPlainTextEdit in the window's receive pane's place, the pane hidden: the reference the
// pane is measured against.
QPlainTextEdit *plainInPlaceOfRx(CID &window);

// Runs the event loop once: delivers what an append posted and repaints the window.
void letTheLoopRun();

// Runs the event loop until what the panes show is up to date with what they hold.
void letTheFrameEnd();

// Seconds as microseconds, the median of them.
double medianMicroseconds(std::vector<double> seconds);

} // namespace PaneCases
