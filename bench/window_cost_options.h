#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What window_cost is asked to run and measure, from its command line: --name=value arguments.
struct WindowCostOptions
{
    QString variant;
    QString measure;
    QString state = QStringLiteral("polling");
    int seconds = 30;
    int piece = 16;
    int line = 20;
    int fillMB = 10;
    int ingestMB = 4;
    int polls = 20000;

    // None for an argument that is not --name=value with a known name, or for values that name
    // no window, measure or state, or that no measure can run with.
    static std::optional<WindowCostOptions> parse(const QStringList &arguments);
    static const char *usage();
};
