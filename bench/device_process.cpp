#include "device_process.h"

#include "process_cost.h"
#include "pty_device.h"
#include "raw_pty.h"

#include <QByteArrayView>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The device's side, in the forked process.
struct Device
{
    int master;
    int up;
    int down;
    QByteArray heard;

    void run(const WindowCostOptions &options)
    {
        if (options.measure == u"polls"_s) {
            answerEveryPoll();
            return;
        }
        // Idle until the window polls, then answer so that it dials.
        waitToHear("/S\r\n");
        writeAll("STATUS RING:OFF DIAL:OFF\r\n");
        waitToHear("/D,,,");
        waitToHear("\r\n");
        say(DeviceProcess::kDialled);
        if (options.measure == u"stream"_s) {
            waitFor(DeviceProcess::kGo);
            stream(options.piece);
        } else if (options.measure == u"chars"_s) {
            waitFor(DeviceProcess::kGo);
            writeAll(statusLines(options.line, qsizetype(options.fillMB) * 1'000'000));
            say(DeviceProcess::kWritten);
            waitFor(DeviceProcess::kGo);
            writeAll(statusLines(options.line, qsizetype(options.ingestMB) * 1'000'000));
            say(DeviceProcess::kWritten);
        }
        waitFor(DeviceProcess::kGo);
    }

    void say(char message) { std::ignore = ::write(up, &message, 1); }
    void waitFor(char message)
    {
        char got = 0;
        while (::read(down, &got, 1) == 1 && got != message) { }
    }
    // Reads what the window sent until `bytes` turns up, and forgets what came before.
    void waitToHear(QByteArrayView bytes)
    {
        for (;;) {
            const qsizetype at = heard.indexOf(bytes);
            if (at >= 0) {
                heard.remove(0, at + bytes.size());
                return;
            }
            if (!readSome())
                ::_exit(1);
        }
    }
    bool readSome()
    {
        pollfd readable {master, POLLIN, 0};
        if (::poll(&readable, 1, -1) < 0 && errno != EINTR)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            heard.append(buffer, n);
        return n > 0 || errno == EAGAIN || errno == EINTR;
    }
    void writeAll(QByteArrayView bytes)
    {
        if (!::writeAll(master, bytes, -1))
            ::_exit(1);
    }
    // A busy line: every poll has its answer, and no answer makes the window dial.
    void answerEveryPoll()
    {
        for (;;) {
            waitToHear("/S\r\n");
            writeAll("STATUS RING:ON DIAL:OFF\r\n");
        }
    }
    // Status lines at the line rate, a piece at a time, on a clock that does not drift.
    void stream(int piece)
    {
        const QByteArray text = statusLines(23, 1'000'000);
        const long periodNs = long(1e9 * piece / kLineRate);
        timespec next {};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        for (qsizetype sent = 0;; sent = (sent + piece) % (text.size() - piece)) {
            writeAll(QByteArrayView(text).sliced(sent, piece));
            sleepUntilNext(next, periodNs);
        }
    }
};

} // namespace

QByteArray statusLines(int length, qsizetype size)
{
    const QByteArray text = "STATUS RING:ON DIAL:OFF LINE 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                            "abcdefghijklmnopqrstuvwxyz 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ"_ba;
    QByteArray line;
    for (int i = 0; i < length; ++i)
        line += text.at(i % text.size());
    line += "\r\n";
    QByteArray all = line.repeated(size / line.size() + 1);
    all.truncate(size);
    return all;
}

DeviceProcess::DeviceProcess(PtyDevice &device, const WindowCostOptions &options)
{
    int up[2];
    int down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0)
        qFatal("window_cost: no pipes");
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(up[0]);
        ::close(down[1]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        Device child {device.masterDescriptor(), up[1], down[0], {}};
        child.run(options);
        ::_exit(0);
    }
    ::close(up[1]);
    ::close(down[0]);
    m_fromDevice = up[0];
    m_toDevice = down[1];
}

DeviceProcess::~DeviceProcess()
{
    ::close(m_toDevice);
    ::close(m_fromDevice);
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

void DeviceProcess::tell(char message)
{
    std::ignore = ::write(m_toDevice, &message, 1);
}
