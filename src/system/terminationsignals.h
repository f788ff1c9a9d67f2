#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// A crash of this program, or of any program it starts from then on, leaves
// no image of its memory (which holds lab data) on disk. Call it first thing.
void WriteNoMemoryImages();

// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl+C) into a call of
// `handler` with the signal's number from the event loop of the thread that
// made the object, so that the program can end normally: stop its child,
// remove its files, write its settings. A second signal while the first is
// still being handled ends the program at once, as if none were caught.
// One object at a time; the default actions return when it goes.
class TTerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TTerminationSignals(std::function<void(int)> handler, QObject *parent = nullptr);
    ~TTerminationSignals() override;

private:
    void Deliver();

    std::function<void(int)> FHandler;
    QSocketNotifier *FNotifier = nullptr;
};
