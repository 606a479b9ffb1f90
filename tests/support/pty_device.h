#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <termios.h>

// A pseudo-terminal playing the device: the program under test opens the slave side as its
// serial port, and the test reads and writes the master side.
class PtyDevice
{
public:
    PtyDevice();
    ~PtyDevice();
    PtyDevice(const PtyDevice &) = delete;
    PtyDevice &operator=(const PtyDevice &) = delete;

    bool isValid() const { return m_master >= 0; }
    // The master side, non-blocking, for a test that plays the device from a thread of its own.
    int masterDescriptor() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // Publishes the device as port `number` in the user's port-link folder.
    bool publishAs(int number) const;

    // Writes all of `bytes`, waiting while the program's end is full; safe from another thread.
    bool write(QByteArrayView bytes);
    // Everything the program has sent so far.
    QByteArray received();
    // Runs the event loop until `bytes` has been received or `timeoutMs` has passed.
    bool waitForReceived(const QByteArray &bytes, int timeoutMs = 5000);
    // Forgets what has been received so far.
    void clearReceived();

    // How many bytes the device sent that the program has not read yet.
    int unread() const;

    // The line settings the program gave its end.
    termios lineSettings() const;

    // The device goes away: the program's end sees the line hang up.
    void unplug();
    // The line hangs up the way an unplugged USB adapter does: every open end of the tty reads
    // end of file from now on. Needs CAP_SYS_ADMIN.
    bool hangUp();

private:
    void drain();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QByteArray m_received;
};
