#pragma once

// The built korvane binary, unchanged, on a test's X server, driven by real input events, with a
// pseudo-terminal as the device on COM3. Shared by the end-to-end tests, which run as programs of
// their own so that CTest can run them side by side.
#include "failure.h"
#include "window_geometry.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string_view>

class PtyDevice;

// The centre of a control, in window coordinates on the tests' X servers, which are at 96 DPI.
constexpr QPoint centreOf(std::u16string_view control)
{
    const QRect place = WindowGeometry::pixels(WindowGeometry::twipsOf(control), 96);
    return place.topLeft() + QPoint(place.width() / 2, place.height() / 2);
}

inline constexpr QPoint kDial = centreOf(u"dial1");
inline constexpr QPoint kStop = centreOf(u"hang1");
inline constexpr QPoint kTransmitPane = centreOf(u"Tx1");

inline const QByteArray kIdleStatus("STATUS RING:OFF DIAL:OFF\r\n");
inline const QByteArray kDialled("/H11\r\n/D,,,0120-000-000\r\n");

// Whether the tools that drive and read the window are installed.
[[nodiscard]] Failure checkTools();

// Runs `program` on `display` and returns what it printed, trimmed; empty when it did not finish
// within 15 s.
QString run(const QString &program, const QStringList &arguments, const QString &display);

// What Korvane inherits from whoever starts it, beyond the test's display.
struct Inheritance
{
    // Added to its environment.
    QProcessEnvironment environment;
    // Ignored from the start, as nohup ignores SIGHUP and a shell a background job's SIGINT.
    QList<int> ignoredSignals;
};

// Korvane running on the test's X server, seen through its window.
class Korvane
{
public:
    explicit Korvane(const QString &display, const QStringList &arguments = {},
                     const Inheritance &inheritance = {});
    ~Korvane();
    Korvane(const Korvane &) = delete;
    Korvane &operator=(const Korvane &) = delete;

    bool hasWindow() const { return !m_window.isEmpty(); }
    // The X window's id, an Xlib Window: Xlib's macros, such as Status, would break Qt's headers.
    unsigned long window() const { return m_window.toULong(); }

    void click(QPoint at);
    void keys(const QString &chord);
    QString clipboard() const;
    void closeWindow();

    qint64 pid() const { return m_process.processId(); }
    void signal(int number);
    void signalGroup(int number);

    bool exitedCleanly(int timeoutMs = 5000);
    // Whether Korvane has ended, however it did: one that something ended from outside exits with
    // whatever status that gave it.
    bool ended(int timeoutMs = 5000);
    // Whether Korvane ended by `number`, or with exit status 1 (`number` 0): Qt's way out when
    // the display connection breaks.
    bool endedBy(int number, int timeoutMs = 5000);

private:
    QString m_display;
    QProcess m_process;
    QString m_window;
};

// The guard process Korvane started for its open port, or 0.
qint64 guardOf(const Korvane &korvane);

// Presses 発信 and waits for the first status poll; once `dialled`, the device answers it as an
// idle device does and the call is dialled. What the device has received by then, or nothing when
// something did not come.
QByteArray startCall(Korvane &korvane, PtyDevice &device, bool dialled);
