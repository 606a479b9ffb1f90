// Ends a process and all its descendants at once, as Task Manager's "End process tree" and
// taskkill /F /T do (Wine's taskkill has no /T): the tree is found by the parent process ids of a
// snapshot of every process, then each process in it is ended with TerminateProcess.
// Usage: tree_kill PID | tree_kill NAME.exe (every process of that name, with its tree).
// Exit status 0 when every process of the tree has ended, 1 when there was none, 2 otherwise.
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include <windows.h>

#include <tlhelp32.h>

namespace {

struct Process
{
    DWORD id;
    DWORD parent;
    wchar_t name[MAX_PATH];
};

std::vector<Process> allProcesses()
{
    std::vector<Process> found;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        Process process {entry.th32ProcessID, entry.th32ParentProcessID, {}};
        std::wcsncpy(process.name, entry.szExeFile, MAX_PATH - 1);
        found.push_back(process);
    }
    ::CloseHandle(snapshot);
    return found;
}

bool contains(const std::vector<DWORD> &ids, DWORD id)
{
    for (const DWORD each : ids) {
        if (each == id)
            return true;
    }
    return false;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 2)
        return 64;
    const std::vector<Process> processes = allProcesses();
    wchar_t *end = nullptr;
    const unsigned long id = std::wcstoul(argv[1], &end, 10);
    std::vector<DWORD> tree;
    for (const Process &process : processes) {
        if (*end == L'\0' ? process.id == id : _wcsicmp(process.name, argv[1]) == 0)
            tree.push_back(process.id);
    }
    if (tree.empty())
        return 1;
    // Every child of a process in the tree is in the tree, to any depth.
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const Process &process : processes) {
            if (process.parent == tree[i] && process.id != tree[i] && !contains(tree, process.id))
                tree.push_back(process.id);
        }
    }
    int status = 0;
    for (const DWORD each : tree) {
        const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, each);
        const bool ended = process && ::TerminateProcess(process, 1)
            && ::WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
        if (process)
            ::CloseHandle(process);
        std::printf("%lu %s\n", static_cast<unsigned long>(each), ended ? "ended" : "not ended");
        if (!ended)
            status = 2;
    }
    return status;
}
