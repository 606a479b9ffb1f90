#include "line_guard.h"

#include "forced_hang_up_windows.h"
#include "guard_command_line.h"
#include "guard_start_windows.h"
#include "user_messages.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// The port, the write's event and the event that tells the guard, as a crash or exit handler
// finds them; null when closed.
std::atomic<HANDLE> guardedPort {nullptr};
std::atomic<HANDLE> guardedWriteDone {nullptr};
std::atomic<HANDLE> guardHungUp {nullptr};

// Windows' own words for the last error: qt_error_string() would read some codes as errno values.
QString lastError()
{
    const DWORD code = ::GetLastError();
    wchar_t *text = nullptr;
    const DWORD size = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString words = QString::fromWCharArray(text, int(size)).trimmed();
    ::LocalFree(text);
    return words.isEmpty() ? u"error %1"_s.arg(code) : words;
}

// The guard's program, beside the one that runs.
std::wstring guardProgram()
{
    std::wstring path = GuardStart::thisProgram();
    if (path.empty())
        return {};
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"korvane-guard.exe";
}

HANDLE inheritableCopy(HANDLE handle, DWORD access, DWORD options)
{
    HANDLE copy = nullptr;
    const HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, handle, self, &copy, access, TRUE, options))
        return nullptr;
    return copy;
}

void closeAll(std::initializer_list<HANDLE> handles)
{
    for (const HANDLE handle : handles) {
        if (handle)
            ::CloseHandle(handle);
    }
}

// Runs the guard's starter with `inherited` and waits for it to end: the guard's process, or null
// with what went wrong.
HANDLE startGuard(const std::wstring &program,
                  const HANDLE (&inherited)[GuardCommandLine::kHandleCount], QString &failure)
{
    // Out of Korvane's job where the job allows it, as the guard will be.
    HANDLE starter = GuardStart::start(program, L"", inherited, CREATE_BREAKAWAY_FROM_JOB);
    if (!starter && ::GetLastError() == ERROR_ACCESS_DENIED)
        starter = GuardStart::start(program, L"", inherited, 0);
    if (!starter) {
        failure = QString::fromStdWString(program) + u": "_s + lastError();
        return nullptr;
    }
    DWORD code = GuardCommandLine::kNotStarted;
    if (::WaitForSingleObject(starter, LineGuard::kStartWaitMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(starter, GuardCommandLine::kNotStarted);
        ::WaitForSingleObject(starter, INFINITE);
        failure = UserMessages::guardStartTimedOut(LineGuard::kStartWaitMs);
    } else if (!::GetExitCodeProcess(starter, &code) || code == 0 || code % 4 != 0) {
        failure = UserMessages::guardStarterFailed(qint64(code));
    }
    ::CloseHandle(starter);
    return failure.isEmpty() ? HANDLE(uintptr_t(code)) : nullptr;
}

} // namespace

Failure LineGuard::watch(PortHandle port, const QString &portName)
{
    // Only a port that is closed, and so released, is opened and watched.
    Q_ASSERT(!m_guard);
    m_portName = portName;
    SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
    HANDLE handles[GuardCommandLine::kHandleCount] = {};
    handles[GuardCommandLine::kPort] = inheritableCopy(port, 0, DUPLICATE_SAME_ACCESS);
    // The starter hands the guard's process back into Korvane's.
    handles[GuardCommandLine::kKorvane]
        = inheritableCopy(::GetCurrentProcess(), SYNCHRONIZE | PROCESS_DUP_HANDLE, 0);
    for (const int event :
         {GuardCommandLine::kReleased, GuardCommandLine::kHungUp, GuardCommandLine::kReady})
        handles[event] = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
    const HANDLE writeDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::wstring program = guardProgram();
    HANDLE guard = nullptr;
    QString failure;
    if (std::all_of(std::begin(handles), std::end(handles), [](HANDLE h) { return h; }) && writeDone
        && !program.empty())
        guard = startGuard(program, handles, failure);
    else
        failure = lastError();
    // A guard that started has its own copies of the port and of Korvane's process now; Korvane
    // keeps its ends of the three events, which no later child of Korvane's inherits.
    closeAll({handles[GuardCommandLine::kPort], handles[GuardCommandLine::kKorvane]});
    for (const int kept :
         {GuardCommandLine::kReleased, GuardCommandLine::kHungUp, GuardCommandLine::kReady}) {
        if (handles[kept])
            ::SetHandleInformation(handles[kept], HANDLE_FLAG_INHERIT, 0);
    }
    if (!guard) {
        closeAll({handles[GuardCommandLine::kReleased], handles[GuardCommandLine::kHungUp],
                  handles[GuardCommandLine::kReady], writeDone});
        return UserMessages::guardNotStarted(portName, failure);
    }
    m_port = port;
    m_released = handles[GuardCommandLine::kReleased];
    m_hungUp = handles[GuardCommandLine::kHungUp];
    m_ready = handles[GuardCommandLine::kReady];
    m_writeDone = writeDone;
    m_guard = guard;
    guardHungUp.store(m_hungUp);
    guardedWriteDone.store(m_writeDone);
    guardedPort.store(m_port);
    return {};
}

Failure LineGuard::release()
{
    if (!m_guard)
        return {};
    HANDLE expected = m_port;
    guardedPort.compare_exchange_strong(expected, nullptr);
    expected = m_writeDone;
    guardedWriteDone.compare_exchange_strong(expected, nullptr);
    expected = m_hungUp;
    guardHungUp.compare_exchange_strong(expected, nullptr);

    ::SetEvent(m_released);
    // A guard that is still starting has not been slow to end: its time to end counts from when
    // it watches.
    const HANDLE started[] = {m_ready, m_guard};
    ::WaitForMultipleObjects(2, started, FALSE, kStartWaitMs);
    Failure failure;
    if (::WaitForSingleObject(m_guard, kReleaseWaitMs) != WAIT_OBJECT_0) {
        failure = UserMessages::guardStuck(m_portName, kReleaseWaitMs);
        ::TerminateProcess(m_guard, 1);
        ::WaitForSingleObject(m_guard, INFINITE);
    } else {
        DWORD code = 0;
        if (::GetExitCodeProcess(m_guard, &code) && code != GuardCommandLine::kDone)
            failure = UserMessages::guardEndedEarly(m_portName, code);
    }
    closeAll({m_released, m_hungUp, m_ready, m_writeDone, m_guard});
    m_port = m_released = m_hungUp = m_ready = m_writeDone = m_guard = nullptr;
    return failure;
}

void LineGuard::hangUpNow() noexcept
{
    const HANDLE port = guardedPort.exchange(nullptr);
    if (!port)
        return;
    const DWORD savedError = ::GetLastError();
    const HANDLE done = guardedWriteDone.load();
    const bool sent = done && ForcedHangUp::write(port, done);
    const HANDLE told = guardHungUp.exchange(nullptr);
    // Only a hang-up that went out spares the guard from sending its own.
    if (sent && told)
        ::SetEvent(told);
    ::SetLastError(savedError);
}
