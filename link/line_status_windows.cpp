#include "line_status.h"

#include "comm_status_windows.h"

bool LineStatus::hasInput(PortHandle port)
{
    const std::optional<DWORD> queued = CommStatus::inputQueued(port);
    return queued && *queued > 0;
}

bool LineStatus::hungUp(PortHandle port)
{
    // Windows queues every write, so a write never finds the queue full: a port that cannot even
    // be looked at has lost its device.
    return !CommStatus::inputQueued(port);
}
