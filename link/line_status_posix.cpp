#include "line_status.h"

#include <poll.h>
#include <sys/ioctl.h>

bool LineStatus::hasInput(PortHandle port)
{
    int waiting = 0;
    return ::ioctl(port, FIONREAD, &waiting) == 0 && waiting > 0;
}

bool LineStatus::hungUp(PortHandle port)
{
    pollfd line {port, 0, 0};
    return ::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
