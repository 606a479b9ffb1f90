#include "window_cost_options.h"

#include <QHash>

#include <functional>

using namespace Qt::StringLiterals;

std::optional<WindowCostOptions> WindowCostOptions::parse(const QStringList &arguments)
{
    WindowCostOptions options;
    const auto text = [](QString &field) {
        return [&field](const QString &value) {
            field = value;
        };
    };
    const auto number = [](int &field) {
        return [&field](const QString &value) {
            field = value.toInt();
        };
    };
    const QHash<QString, std::function<void(const QString &)>> fields = {
        {u"variant"_s, text(options.variant)},  {u"measure"_s, text(options.measure)},
        {u"state"_s, text(options.state)},      {u"seconds"_s, number(options.seconds)},
        {u"piece"_s, number(options.piece)},    {u"line"_s, number(options.line)},
        {u"fill-mb"_s, number(options.fillMB)}, {u"ingest-mb"_s, number(options.ingestMB)},
        {u"polls"_s, number(options.polls)},
    };
    for (const QString &argument : arguments.mid(1)) {
        // The name lies between the leading "--" and the first '=': only then may it be cut out.
        const qsizetype equals = argument.indexOf(u'=');
        if (!argument.startsWith(u"--"_s) || equals < 2)
            return std::nullopt;
        const auto field = fields.find(argument.sliced(2, equals - 2));
        if (field == fields.end())
            return std::nullopt;
        (*field)(argument.sliced(equals + 1));
    }
    const QStringList variants
        = {u"korvane"_s, u"hidden"_s, u"plain"_s, u"floor"_s, u"repaint"_s, u"timers"_s};
    const QStringList measures = {u"idle"_s, u"stream"_s, u"chars"_s, u"polls"_s};
    const QStringList states = {u"closed"_s, u"polling"_s, u"call"_s};
    if (!variants.contains(options.variant) || !measures.contains(options.measure)
        || !states.contains(options.state)
        || (options.variant == u"timers"_s && options.measure != u"idle"_s) || options.piece < 1
        || options.line < 1 || options.seconds < 1 || options.fillMB < 1 || options.ingestMB < 1
        || options.polls < 1)
        return std::nullopt;
    return options;
}

const char *WindowCostOptions::usage()
{
    return "usage: window_cost --variant=korvane|hidden|plain|floor|repaint|timers "
           "--measure=idle|stream|chars|polls [--state=closed|polling|call] [--seconds=N] "
           "[--piece=N] [--line=N] [--fill-mb=N] [--ingest-mb=N] [--polls=N]\n";
}
