// Start-up time of the real program under an X server (Xvfb): from just before it is executed to
// its window being mapped, and to the window's first paint. One launch to warm the caches, then
// RUNS launches; prints "name value" lines, times in ms.
// Usage: startup_time PROGRAM [RUNS]
//
// The harness paints the root window one colour, so that before the program draws, a row of
// pixels across its window is uniform (its background, or the root showing through); the first
// time that row is not uniform, the program has painted. Pixels are looked at every millisecond.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kWindowTitle = "Korvane";
constexpr auto kGiveUp = std::chrono::seconds(20);

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Looking at a window that is not viewable yet fails with BadMatch; that only means "not yet".
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

bool hasTitle(Display *display, Window window)
{
    char *name = nullptr;
    const bool match
        = XFetchName(display, window, &name) && name && std::strcmp(name, kWindowTitle) == 0;
    if (name)
        XFree(name);
    return match;
}

// Waits for an event until `deadline`; false when the time runs out.
bool nextEvent(Display *display, XEvent &event, Clock::time_point deadline)
{
    while (!XPending(display)) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection {ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, int(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}

bool painted(Display *display, Window window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage *row = XGetImage(display, window, 0, attributes.height / 2, unsigned(attributes.width),
                            1, AllPlanes, ZPixmap);
    if (!row)
        return false;
    const unsigned long first = XGetPixel(row, 0, 0);
    bool uniform = true;
    for (int x = 1; x < attributes.width && uniform; ++x)
        uniform = XGetPixel(row, x, 0) == first;
    XDestroyImage(row);
    return !uniform;
}

struct Launch
{
    double mappedMs;
    double paintedMs;
};

std::optional<Launch> launch(Display *display, const char *program)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(program), nullptr};

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + kGiveUp;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;

    std::optional<Launch> result;
    Window window = 0;
    XEvent event;
    while (!window && nextEvent(display, event, deadline)) {
        if (event.type == MapNotify && hasTitle(display, event.xmap.window))
            window = event.xmap.window;
    }
    if (window) {
        const double mappedMs = msSince(start);
        while (!painted(display, window) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Clock::now() < deadline)
            result = Launch {mappedMs, msSince(start)};
    }

    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // Forget the closed window's events before the next launch.
    XSync(display, True);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_time PROGRAM [RUNS]\n");
        return 2;
    }
    const char *program = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "startup_time: no X display; run it under xvfb-run\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, root);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    if (!launch(display, program)) {
        std::fprintf(stderr, "startup_time: %s showed no painted window titled %s\n", program,
                     kWindowTitle);
        return 1;
    }
    std::vector<double> mapped;
    std::vector<double> paints;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Launch> run = launch(display, program);
        if (!run) {
            std::fprintf(stderr, "startup_time: launch %d showed no painted window\n", i + 1);
            return 1;
        }
        mapped.push_back(run->mappedMs);
        paints.push_back(run->paintedMs);
    }
    XCloseDisplay(display);

    std::printf("startup_runs %d\n", runs);
    std::printf("startup_mapped_median_ms %.1f\n", median(mapped));
    std::printf("startup_painted_median_ms %.1f\n", median(paints));
    std::printf("startup_painted_min_ms %.1f\n", *std::min_element(paints.begin(), paints.end()));
    std::printf("startup_painted_max_ms %.1f\n", *std::max_element(paints.begin(), paints.end()));
    return 0;
}
