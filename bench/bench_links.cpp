// Drop-to-wire: from the send call to the last byte at loopback simulators,
// one and 32 devices, each of which must hold the whole routing command byte
// for byte; beside plain Qt sockets writing the same bytes to the same
// devices.
#include "CDeviceSimulator.h"
#include "link/CLinks.h"
#include "project/CModelWiring.h"
#include "project/globals.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

QList<int> allOutputs()
{
    QList<int> outputs;
    for (int i = 1; i <= 288; ++i)
        outputs << i;
    return outputs;
}

// The devices, on the benchmark's thread as the tests run them; they record
// what they get and answer nothing.
struct Devices
{
    std::vector<std::unique_ptr<CDeviceSimulator>> sims;

    explicit Devices(int devices)
    {
        for (int i = 0; i < devices; ++i) {
            auto sim = std::make_unique<CDeviceSimulator>(QStringLiteral("KORVA-NEX288288"));
            sim->listenTcp();
            sim->setRecordOnly(true);  // time the way out only
            sims.push_back(std::move(sim));
        }
    }

    void clear()
    {
        for (auto& sim : sims)
            sim->clearReceived();
    }

    bool allReceived(int bytes) const
    {
        for (auto& sim : sims)
            if (sim->received().size() < bytes)
                return false;
        return true;
    }

    // Turns the event loop until every device holds bytes; false when one
    // holds other bytes.
    bool waitFor(const QByteArray& bytes) const
    {
        while (!allReceived(bytes.size()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (auto& sim : sims)
            if (sim->received() != bytes)
                return false;
        return true;
    }
};

// The program's clients, one per device.
struct Rig : Devices
{
    explicit Rig(int devices) : Devices(devices)
    {
        for (auto& sim : sims) {
            auto* client = new CTcpClient;
            client->m_strHost = QStringLiteral("127.0.0.1");
            client->m_nPort = sim->tcpPort();
            client->m_pTimer->stop();
            client->connectSignals();
            // Listed directly: the devices share one loopback address.
            g_tcpClientMgr->m_clients.prepend(client);
            client->reconnect();
            client->waitForConnected(3000);
        }
        // What a new connection sends first.
        for (auto& sim : sims)
            sim->waitForReceived(11, 3000);
    }

    ~Rig()
    {
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
    }
};

// The routing of input 1 to every output, as the program builds it.
QByteArray routingCommand(const QList<int>& outputs)
{
    unsigned char bytes[kCommandBufferSize] = {};
    const int length = getMacCode(1)->makeSwitchVideoCode(bytes, 1, outputs);
    return QByteArray(reinterpret_cast<const char*>(bytes), length);
}

void dropToWire(benchmark::State& state)
{
    g_nPorts = 288;
    Rig rig(int(state.range(0)));
    const QList<int> outputs = allOutputs();
    const QByteArray expected = routingCommand(outputs);
    for (auto _ : state) {
        rig.clear();
        CLinks::sendRouting(2, 1, outputs);
        if (!rig.waitFor(expected)) {
            state.SkipWithError("a device got other bytes than the routing command");
            break;
        }
    }
    state.counters["command_bytes"] = expected.size();
}

// Its reference: one plain socket per device writing the same bytes.
void dropToWire_PlainQt(benchmark::State& state)
{
    g_nPorts = 288;
    Devices devices(int(state.range(0)));
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (auto& sim : devices.sims) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), sim->tcpPort());
        socket->waitForConnected(3000);
        sockets.push_back(std::move(socket));
    }
    const QByteArray expected = routingCommand(allOutputs());
    for (auto _ : state) {
        devices.clear();
        for (auto& socket : sockets)
            socket->write(expected);
        if (!devices.waitFor(expected)) {
            state.SkipWithError("a device got other bytes than the routing command");
            break;
        }
    }
    state.counters["command_bytes"] = expected.size();
}

} // namespace

BENCHMARK(dropToWire)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(dropToWire_PlainQt)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    registerMacCodes();
    CModelWiring::connectLinks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
