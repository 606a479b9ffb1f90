#pragma once

#include <QByteArray>
#include <QString>

// The "comN" entry in the port-link folder that makes the pseudo-terminal Korvane's port N.
// It never replaces anything but a dangling link, which is what a simulator that was killed
// leaves behind (its /dev/pts entry vanishes with it); and it removes only a link it made itself.
class PortLink
{
public:
    PortLink() = default;
    ~PortLink();
    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;

    // Creates `linkPath` pointing at `target`, and the folder it is in if need be.
    bool claim(const QString &linkPath, const QString &target, QString *error);
    // Removes the link, unless something else has taken its place meanwhile.
    void release();

private:
    QByteArray m_path;
    QByteArray m_target;
};
