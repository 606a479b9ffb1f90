#pragma once

#include "port_handle.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Reports what QSerialPort does not: a change of a modem line (CTS, DSR, DCD, RI; a ringing line
// toggles RI) and a line error (framing, parity, overrun, break), each as one lineEvent() on the
// event loop. A thread of its own blocks in the driver until a modem line changes, then compares
// the driver's event counters with the last look and posts one event per kind that changed. The
// driver wakes no one for a line error, so the error counters are compared at every modem change
// and whenever the owner asks (checkCounters(): the port asks when an arrival that brought bytes
// has ended and after each write the OS took): an error is reported at the next such moment, not
// when it happens. The driver's wait returns only
// for a change after it began, so a modem line that changes in the instant between one look and
// the next wait is likewise reported at the next such moment. A driver that keeps no counters (a
// pseudo-terminal) is not watched at all; one that keeps them but cannot wait for modem lines has
// its counters compared when the owner asks only.
class LineEventWatch : public QObject
{
    Q_OBJECT

public:
    // The driver's counts of line events since the line was opened.
    struct Counters
    {
        int cts = 0;
        int dsr = 0;
        int rng = 0;
        int dcd = 0;
        int frame = 0;
        int overrun = 0;
        int parity = 0;
        int brk = 0;
        int bufOverrun = 0;
    };

    using Descriptor = PortHandle;

    // The two requests made of the driver; each returns 0 or an errno value.
    class Driver
    {
    public:
        virtual ~Driver() = default;
        // Blocks until a modem line changes; a signal ends it early with EINTR.
        virtual int waitForModemChange(Descriptor descriptor) = 0;
        virtual int readCounters(Descriptor descriptor, Counters &counters) = 0;
    };
    // TIOCMIWAIT and TIOCGICOUNT on a tty. On Windows, where nothing can wait for a modem line
    // beside QSerialPort's own wait for input, the modem lines' states (GetCommModemStatus) and
    // the line's errors (ClearCommError), counted at each look: a modem line that changes and
    // changes back between two looks is not seen.
    static std::unique_ptr<Driver> ttyDriver();

    explicit LineEventWatch(std::unique_ptr<Driver> driver = ttyDriver(),
                            QObject *parent = nullptr);
    ~LineEventWatch() override;

    // Watches the open line `descriptor` until stop().
    void start(Descriptor descriptor);
    // Returns once the thread has ended; no lineEvent() follows, not even one already posted.
    // Must come before the descriptor is closed.
    void stop();
    // Compares the counters now and posts an event per kind that changed.
    void checkCounters();
    // Whether the thread waits for modem changes: false when the driver refused, no thread could
    // be started, or the line went away, or the watch was stopped.
    bool isWatching() const { return m_watching; }

Q_SIGNALS:
    void lineEvent();

private:
    void run(Descriptor descriptor, int generation);
    // Posts an event per kind whose counter moved since the last look; false when the counters
    // cannot be read. `looked` receives what was read.
    bool compare(Descriptor descriptor, int generation, Counters *looked = nullptr);

    std::unique_ptr<Driver> m_driver;
    std::thread m_thread;
    Descriptor m_descriptor {};
    // Events posted before the latest start() or stop() are dropped on arrival; loop only.
    int m_generation = 0;
    // Whether the driver keeps counters, even where it cannot wait for modem lines; loop only.
    bool m_counting = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_watching = false;

    std::mutex m_mutex;
    std::condition_variable m_threadEnded;
    bool m_ended = false;
    Counters m_seen;
};
