#pragma once

#include <QProcess>
#include <QString>

// An X server of the test's own: Xvfb on a display it picks itself, gone with this object.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // ":N", or empty when Xvfb did not start within 15 s.
    QString display() const { return m_display; }
    // The display server goes away under its clients.
    void kill();
    // Makes it the display of this process's Qt, on the xcb platform, for a test that shows its
    // widgets on a real X server; before the application is made. False when Xvfb did not start.
    bool serveThisProcess() const;

private:
    QProcess m_process;
    QString m_display;
};
