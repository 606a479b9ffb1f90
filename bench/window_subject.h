#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

// The window under measure, whichever window_cost runs, as its measures drive it:
//   korvane  Korvane's own window, driven through its controls;
//   hidden   that window shown, which lays it out, and hidden again: all its work but drawing;
//   plain, floor, repaint, timers  the reference windows of bench/reference_windows.h on the
//            same port.
class WindowSubject
{
public:
    WindowSubject(const QString &variant, const QString &portPath);

    // Korvane's own window, shown or hidden, rather than a reference window.
    static bool isKorvanes(const QString &variant);
    // The windows whose process is made as Korvane makes its own: the floor that repaints as
    // well, so that its repaints do not wake it where Korvane's would not.
    static bool startsAsKorvane(const QString &variant);

    void dial() { m_dial(); }
    // The status poll's timer, or null when the window has none that the benchmark can find.
    QTimer *pollTimer() { return m_pollTimer; }

private:
    std::unique_ptr<QWidget> m_window;
    std::function<void()> m_dial;
    QTimer *m_pollTimer = nullptr;
};
