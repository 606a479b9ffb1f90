#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The pane as a screen reader reads it (see TrafficPaneAccessible in the source), through its
// control: installed with QAccessible::installFactory, once a process.
QAccessibleInterface *trafficPaneAccessible(const QString &className, QObject *object);
