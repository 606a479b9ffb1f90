// What Windows says of an open COM port beyond what QSerialPort reports, on a real COM port: under
// Wine one on a pseudo-terminal whose far end pty_com_port.py plays, a device that answers
// "SEND\r\n" with "RING:OFF\r\n" and hangs up at "HANGUP\r\n".
#include "comm_status_windows.h"
#include "line_status.h"

#include <QByteArray>
#include <QTest>

#include <windows.h>

namespace {

constexpr int kDeviceMs = 5000;
const QByteArray kAnswer("RING:OFF\r\n");

bool writeLine(HANDLE port, const QByteArray &line)
{
    DWORD written = 0;
    return ::WriteFile(port, line.constData(), DWORD(line.size()), &written, nullptr)
        && written == DWORD(line.size());
}

} // namespace

class TestLineStatusWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        const QString name = qEnvironmentVariable("KORVANE_TEST_COM_PORT");
        if (name.isEmpty())
            QSKIP("needs a COM port with a device that answers, as pty_com_port.py gives");
        const QString device = QStringLiteral("\\\\.\\") + name;
        m_port = ::CreateFileW(reinterpret_cast<const wchar_t *>(device.utf16()),
                               GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY2(m_port != INVALID_HANDLE_VALUE, qPrintable(name));
        // Reads return at once with what is there.
        COMMTIMEOUTS timeouts {};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        QVERIFY(::SetCommTimeouts(m_port, &timeouts));
    }

    void cleanup()
    {
        if (m_port != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_port);
        m_port = INVALID_HANDLE_VALUE;
    }

    // What the busy-line timer asks: bytes the OS holds and no read has taken.
    void inputWaitingUntilRead()
    {
        QVERIFY(!LineStatus::hasInput(m_port));
        QVERIFY(writeLine(m_port, "SEND\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(LineStatus::hasInput(m_port), kDeviceMs);
        QTRY_COMPARE_WITH_TIMEOUT(CommStatus::inputQueued(m_port), DWORD(kAnswer.size()),
                                  kDeviceMs);

        QByteArray read(kAnswer.size(), '\0');
        DWORD got = 0;
        QVERIFY(::ReadFile(m_port, read.data(), DWORD(read.size()), &got, nullptr));
        QCOMPARE(read.first(got), kAnswer);
        QVERIFY(!LineStatus::hasInput(m_port));
        // The looks found no error, and the driver's look finds none either.
        QCOMPARE(CommStatus::takeErrors(m_port), std::optional<DWORD>(0));
    }

    // What a write that QSerialPort reports as a resource error asks: whether the device is gone.
    void hungUpOnceTheDeviceIsGone()
    {
        QVERIFY(!LineStatus::hungUp(m_port));
        QVERIFY(writeLine(m_port, "HANGUP\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(LineStatus::hungUp(m_port), kDeviceMs);
        QVERIFY(!LineStatus::hasInput(m_port));
        QCOMPARE(CommStatus::takeErrors(m_port), std::nullopt);
    }

private:
    HANDLE m_port = INVALID_HANDLE_VALUE;
};

QTEST_GUILESS_MAIN(TestLineStatusWindows)
#include "tst_line_status_windows.moc"
