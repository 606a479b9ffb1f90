// Opens a port the way Korvane does, from a process of its own, and prints what happened:
// "opened", or the report the user would read. Usage: port_probe PORTFIELD
#include "serial_link.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

class StringPane : public LogPane
{
public:
    qsizetype size() const override { return m_text.size(); }
    QString textFrom(qsizetype from) const override { return m_text.mid(from); }
    void append(const QString &entry) override { m_text += entry; }
    void clear() override { m_text.clear(); }

private:
    QString m_text;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString field = app.arguments().value(1);
    StringPane rx;
    StringPane tx;
    SerialLink link(rx, tx, [&] { return field; });
    const Failure failure = link.init1com();
    QTextStream(stdout) << (failure ? *failure : u"opened"_s) << Qt::endl;
    return failure ? 1 : 0;
}
