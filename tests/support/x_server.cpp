#include "x_server.h"

using namespace Qt::StringLiterals;

XServer::XServer()
{
    // Xvfb names the display it chose on the descriptor given. It keeps its state when its last
    // client leaves: a server resetting then can refuse the next test's connection.
    m_process.start(u"Xvfb"_s,
                    {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s,
                     u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
    if (m_process.waitForReadyRead(15000))
        m_display = u":"_s + QString::fromLatin1(m_process.readLine()).trimmed();
}

XServer::~XServer()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished();
}

void XServer::kill()
{
    m_process.kill();
    m_process.waitForFinished();
}

bool XServer::serveThisProcess() const
{
    if (m_display.isEmpty())
        return false;
    qputenv("DISPLAY", m_display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}
