#include "line_guard.h"

#include "forced_hang_up_windows.h"
#include "guard_command_line.h"
#include "user_messages.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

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
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (size == 0)
            return {};
        if (size < path.size()) {
            path.resize(size);
            break;
        }
        path.resize(path.size() * 2);
    }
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

// Starts the guard with `inherited`, and only those, as its handles; the process's handle, or
// null with the OS's error.
HANDLE startGuard(const std::wstring &program,
                  const HANDLE (&inherited)[GuardCommandLine::kHandleCount])
{
    std::wstring line = L'"' + program + L'"';
    for (const HANDLE handle : inherited)
        line += L' ' + std::to_wstring(uintptr_t(handle));

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size))
        return nullptr;
    HANDLE list[GuardCommandLine::kHandleCount];
    std::copy(std::begin(inherited), std::end(inherited), list);
    PROCESS_INFORMATION started {};
    BOOL created
        = ::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                      list, sizeof list, nullptr, nullptr);
    const auto create = [&](DWORD flags) {
        return ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                flags | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup.StartupInfo, &started);
    };
    // Out of Korvane's job where the job allows it: a job that is closed with Korvane would end
    // the guard with it.
    if (created) {
        created = create(CREATE_BREAKAWAY_FROM_JOB);
        if (!created && ::GetLastError() == ERROR_ACCESS_DENIED)
            created = create(0);
    }
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!created) {
        ::SetLastError(error);
        return nullptr;
    }
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

} // namespace

void LineGuard::watch(PortHandle port, const QString &portName)
{
    release();
    m_portName = portName;
    SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
    HANDLE handles[GuardCommandLine::kHandleCount] = {};
    handles[GuardCommandLine::kPort] = inheritableCopy(port, 0, DUPLICATE_SAME_ACCESS);
    handles[GuardCommandLine::kKorvane] = inheritableCopy(::GetCurrentProcess(), SYNCHRONIZE, 0);
    handles[GuardCommandLine::kReleased] = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
    handles[GuardCommandLine::kHungUp] = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
    const HANDLE writeDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const std::wstring program = guardProgram();
    HANDLE guard = nullptr;
    if (std::all_of(std::begin(handles), std::end(handles), [](HANDLE h) { return h; }) && writeDone
        && !program.empty())
        guard = startGuard(program, handles);
    const QString failure = guard ? QString() : lastError();
    // A guard that started has its own copies of the port and of Korvane's process now; Korvane
    // keeps its ends of the two events, which no later child of Korvane's inherits.
    closeAll({handles[GuardCommandLine::kPort], handles[GuardCommandLine::kKorvane]});
    for (const int kept : {GuardCommandLine::kReleased, GuardCommandLine::kHungUp}) {
        if (handles[kept])
            ::SetHandleInformation(handles[kept], HANDLE_FLAG_INHERIT, 0);
    }
    if (!guard) {
        closeAll(
            {handles[GuardCommandLine::kReleased], handles[GuardCommandLine::kHungUp], writeDone});
        qWarning("%s",
                 qUtf8Printable(UserMessages::guardNotStarted(
                     portName, QString::fromStdWString(program) + u": "_s + failure)));
        return;
    }
    m_port = port;
    m_released = handles[GuardCommandLine::kReleased];
    m_hungUp = handles[GuardCommandLine::kHungUp];
    m_writeDone = writeDone;
    m_guard = guard;
    guardHungUp.store(m_hungUp);
    guardedWriteDone.store(m_writeDone);
    guardedPort.store(m_port);
}

void LineGuard::release()
{
    if (!m_guard)
        return;
    HANDLE expected = m_port;
    guardedPort.compare_exchange_strong(expected, nullptr);
    expected = m_writeDone;
    guardedWriteDone.compare_exchange_strong(expected, nullptr);
    expected = m_hungUp;
    guardHungUp.compare_exchange_strong(expected, nullptr);

    ::SetEvent(m_released);
    if (::WaitForSingleObject(m_guard, kReleaseWaitMs) != WAIT_OBJECT_0) {
        qWarning("%s", qUtf8Printable(UserMessages::guardStuck(m_portName, kReleaseWaitMs)));
        ::TerminateProcess(m_guard, 1);
        ::WaitForSingleObject(m_guard, INFINITE);
    } else {
        DWORD code = 0;
        if (::GetExitCodeProcess(m_guard, &code) && code != GuardCommandLine::kDone)
            qWarning("%s", qUtf8Printable(UserMessages::guardEndedEarly(m_portName, code)));
    }
    closeAll({m_released, m_hungUp, m_writeDone, m_guard});
    m_port = m_released = m_hungUp = m_writeDone = m_guard = nullptr;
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
