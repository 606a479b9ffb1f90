#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The device's end of a pseudo-terminal: Korvane opens the other end, the slave, as its serial
// port, and the simulator reads and writes the master.
class PtyLine : public QObject
{
    Q_OBJECT

public:
    explicit PtyLine(QObject *parent = nullptr);
    ~PtyLine() override;
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    bool open(QString *error);
    QString slavePath() const { return m_slavePath; }

    // Writes what the line takes now and returns that part. The rest is lost, as on a real line
    // that nobody reads.
    QByteArray write(const QByteArray &bytes);

    // The device goes away: every open end of the port sees the line hang up.
    void hangUp();

Q_SIGNALS:
    void received(const QByteArray &bytes);
    void failed(const QString &reason);

private:
    void readAvailable();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
};
