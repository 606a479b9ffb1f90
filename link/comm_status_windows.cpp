#include "comm_status_windows.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The errors that looks found and the driver has not taken yet, by port. Looked at from the
// event loop and from the line-event watch's thread. What a port leaves here as it closes is
// taken by the first look of the next watch on a port of that handle, its baseline.
std::mutex keptLock;
std::vector<std::pair<HANDLE, DWORD>> kept;

// One look; its errors are added to what is kept for `port`.
std::optional<COMSTAT> look(HANDLE port)
{
    DWORD errors = 0;
    COMSTAT status {};
    if (!::ClearCommError(port, &errors, &status))
        return std::nullopt;
    if (errors != 0) {
        const std::lock_guard lock(keptLock);
        const auto found = std::find_if(kept.begin(), kept.end(),
                                        [port](const auto &entry) { return entry.first == port; });
        if (found == kept.end())
            kept.emplace_back(port, errors);
        else
            found->second |= errors;
    }
    return status;
}

} // namespace

std::optional<DWORD> CommStatus::inputQueued(HANDLE port)
{
    const std::optional<COMSTAT> status = look(port);
    if (!status)
        return std::nullopt;
    return status->cbInQue;
}

std::optional<DWORD> CommStatus::takeErrors(HANDLE port)
{
    if (!look(port))
        return std::nullopt;
    const std::lock_guard lock(keptLock);
    const auto found = std::find_if(kept.begin(), kept.end(),
                                    [port](const auto &entry) { return entry.first == port; });
    if (found == kept.end())
        return DWORD(0);
    const DWORD errors = found->second;
    kept.erase(found);
    return errors;
}
