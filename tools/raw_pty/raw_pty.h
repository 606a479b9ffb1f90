#pragma once

#include "failure.h"

#include <QByteArrayView>
#include <QString>

// A pseudo-terminal for a program that plays the device: the program under test opens the slave
// as its serial port, the player reads and writes the master. Shared by korvane-sim and the tests.
struct RawPty
{
    int master = -1;
    // Held open by the player, so that the master does not read EIO while no program has the
    // port open.
    int slave = -1;
    QString slavePath;
};

// Opens a pseudo-terminal, raw from the start so that nothing written before the program opens
// its end is echoed or cooked, with the master non-blocking.
[[nodiscard]] Failure openRawPty(RawPty &pty);

// Writes what the non-blocking `descriptor` takes now and returns how much that was; when that is
// less than all, errno says why (EAGAIN: it is full).
qsizetype writeNow(int descriptor, QByteArrayView bytes);

// Writes all of `bytes` to the non-blocking `descriptor`, waiting for room while it is full,
// within `timeoutMs` in all (-1: for ever). Async-signal-safe, so a forked child may call it
// (DescriptorWrite, which the hang-up guard writes with too).
bool writeAll(int descriptor, QByteArrayView bytes, int timeoutMs);
