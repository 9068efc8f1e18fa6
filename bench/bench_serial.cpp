// Effective rate of a large job over the serial link to a simulated machine that reads at
// 115200 baud: the link should lose no more than the acknowledgement round trips.
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machine/machinemessages.h"
#include "simulatedmachine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <functional>

// Runs the event loop until the condition holds: unlike a polling wait, the loop wakes at once
// for each reply of the serial thread, as the application's loop does.
static bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(20);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return condition();
}

static void BM_SerialJobAt115200(benchmark::State &state)
{
    const int length = int(state.range(0));
    const QString stream = SimulatedMachine::jobStream(length, 1);
    const QString header = MachineMessages::runHeader(length);
    for (auto _ : state) {
        SimulatedMachine sim;
        Machine machine;
        MachineController controller(&machine, nullptr, nullptr);
        controller.serialPortConnect(sim.portName());
        if (!runUntil([&] { return machine.machineStatus.load() == Ready; }, 5000)) {
            state.SkipWithError("no connection to the simulated machine");
            break;
        }
        sim.setPacing(SimulatedMachine::lineRate115200);
        const qint64 expected = 1 + header.size() + length;
        QElapsedTimer timer;
        timer.start();
        controller.runProcess(stream);
        const bool done = runUntil(
            [&] { return sim.receivedCount() >= expected && machine.machineStatus.load() == Ready; },
            int(3 * 1000 * qint64(expected) / SimulatedMachine::lineRate115200) + 10000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!done || sim.receivedCount() != expected) {
            state.SkipWithError("the job did not arrive complete");
            break;
        }
        state.SetIterationTime(seconds);
        const double rate = (expected - 1) / seconds;
        state.counters["bytes_per_s"] = rate;
        state.counters["fraction_of_line"] = rate / SimulatedMachine::lineRate115200;
        // Time the line stood idle between an acknowledgement and the next message.
        qint64 ackWaitUs = 0;
        const auto messages = sim.messages();
        for (int i = 2; i < messages.size(); ++i)
            ackWaitUs += messages.at(i).waitAfterAckUs;
        state.counters["chunks"] = messages.size() - 2;
        state.counters["ack_wait_s"] = ackWaitUs / 1e6;
        state.counters["sim_slip_s"] = sim.pacingSlipSeconds();
        state.counters["line_time_s"] = double(expected - 1) / SimulatedMachine::lineRate115200;
    }
}
// A 2 MB job takes about three minutes at 115200 baud: one iteration.
BENCHMARK(BM_SerialJobAt115200)->Arg(2 * 1024 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
