// Drop-to-wire: from the send call to the last byte at loopback simulators.
#include "CDeviceSimulator.h"
#include "link/CLinks.h"
#include "project/CModelWiring.h"
#include "project/globals.h"

#include <QCoreApplication>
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

struct Rig
{
    std::vector<std::unique_ptr<CDeviceSimulator>> sims;

    explicit Rig(int devices)
    {
        for (int i = 0; i < devices; ++i) {
            auto sim = std::make_unique<CDeviceSimulator>(QStringLiteral("KORVA-NEX288288"));
            sim->listenTcp();
            sim->setRecordOnly(true);  // time the way out only
            auto* client = new CTcpClient;
            client->m_strHost = QStringLiteral("127.0.0.1");
            client->m_nPort = sim->tcpPort();
            client->m_pTimer->stop();
            client->connectSignals();
            // Listed directly: the devices share one loopback address.
            g_tcpClientMgr->m_clients.prepend(client);
            client->reconnect();
            client->waitForConnected(3000);
            sims.push_back(std::move(sim));
        }
        for (auto& sim : sims)
            sim->waitForReceived(11, 3000);
    }

    ~Rig()
    {
        while (!g_tcpClientMgr->m_clients.isEmpty())
            g_tcpClientMgr->eraseClient(0);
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
};

void dropToWire(benchmark::State& state)
{
    g_nPorts = 288;
    Rig rig(int(state.range(0)));
    const QList<int> outputs = allOutputs();
    unsigned char probe[kCommandBufferSize] = {};
    const int expected = getMacCode(1)->makeSwitchVideoCode(probe, 1, outputs);
    for (auto _ : state) {
        rig.clear();
        CLinks::sendRouting(2, 1, outputs);
        while (!rig.allReceived(expected))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.counters["command_bytes"] = expected;
}

} // namespace

BENCHMARK(dropToWire)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
