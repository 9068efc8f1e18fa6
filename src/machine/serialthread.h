#pragma once
// The thread whose event loop hosts the serial port object, so that its blocking waits and
// its notifiers stay out of the GUI thread. run() is not overridden: it runs exec().
#include <QThread>

class SerialThread : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
};
