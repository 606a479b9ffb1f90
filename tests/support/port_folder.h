#pragma once

#include <QTemporaryDir>

// Points the user's configuration folder, and with it the port-link folder, at a fresh temporary
// folder for as long as it lives.
class PortFolder
{
public:
    PortFolder();
    ~PortFolder();
    PortFolder(const PortFolder &) = delete;
    PortFolder &operator=(const PortFolder &) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
