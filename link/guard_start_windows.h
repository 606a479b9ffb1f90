#pragma once

#include "guard_command_line.h"

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace GuardStart {

// The program that runs, by its full path.
inline std::wstring thisProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (size == 0)
            return {};
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Starts `program` without a window, with `words` and then the values of `handles` as its command
// line, and with `handles`, which must be inheritable, as the only handles it inherits; `flags`
// are CreateProcessW's. The process's handle, or null with the OS's error.
inline HANDLE start(const std::wstring &program, const wchar_t *words,
                    const HANDLE (&handles)[GuardCommandLine::kHandleCount], DWORD flags)
{
    std::wstring line = L'"' + program + L'"' + words;
    for (const HANDLE handle : handles)
        line += L' ' + std::to_wstring(uintptr_t(handle));

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof startup;
    // No standard handles either: Korvane's, a pipe say, would be held open by the guard.
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size))
        return nullptr;
    HANDLE list[GuardCommandLine::kHandleCount];
    for (int i = 0; i < GuardCommandLine::kHandleCount; ++i)
        list[i] = handles[i];
    PROCESS_INFORMATION started {};
    const BOOL created
        = ::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                      list, sizeof list, nullptr, nullptr)
        && ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                            flags | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup.StartupInfo, &started);
    const DWORD error = ::GetLastError();
    ::DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (!created) {
        ::SetLastError(error);
        return nullptr;
    }
    ::CloseHandle(started.hThread);
    return started.hProcess;
}

} // namespace GuardStart
