/*
 * Works out which outputs one drop or double-click sends its input to. The select modes are
 * decided first, then a single selected item is told apart from several. When there are
 * partitions, an output is widened to the partition that holds it, and an output in no partition
 * stands for itself. The result depends on the arguments alone, and neither the drop nor the
 * partitions are changed.
 */
#include "project/CDropTargets.h"

#include "project/CSaveOutputProgramChild.h"

#include <QSet>

namespace {

// The first partition, in registry order, that holds the output.
const CSaveOutputProgramChild* partitionOf(int output, const QList<CSaveOutputProgramChild*>& partitions)
{
    for (const CSaveOutputProgramChild* p : partitions)
        if (p && p->m_outputs.contains(output))
            return p;
    return nullptr;
}

QList<int> tilesOf(const QList<int>& ports)
{
    QList<int> tiles;
    for (int port : ports)
        if (port != 0)
            tiles << port;
    return tiles;
}

} // namespace

QList<int> CDropTargets::outputsOf(const Drop& drop, const QList<CSaveOutputProgramChild*>& partitions)
{
    // Tested before selectNone, so select all wins when both flags are set.
    if (drop.selectAll)
        return tilesOf(drop.stacked);
    if (drop.selectNone || drop.selected.isEmpty())
        return {};
    // One selected item: a drop routes to its own tile, a double-click to
    // the selected one.
    const bool one = drop.selected.size() == 1;
    const int target = drop.doubleClick ? drop.selected.first() : drop.port;
    if (partitions.isEmpty())
        return one ? QList<int>{target} : tilesOf(drop.selected);
    const QList<int> tiles = tilesOf(drop.selected);
    const QSet<int> chosen(tiles.cbegin(), tiles.cend());
    const auto selected = [&chosen](int output) { return chosen.contains(output); };
    QList<int> outputs;
    if (one) {
        const CSaveOutputProgramChild* p = partitionOf(target, partitions);
        if (!p)
            return {target};
        // With a partition of 3, 4, 5 and only tile 4 selected, a drop on 4 returns 3, 4, 5, while
        // a double-click returns just 4.
        if (!drop.doubleClick)
            return p->m_outputs;
        for (int out : p->m_outputs)
            if (selected(out))
                outputs << out;
        return outputs;
    }
    // Several: each partition's selected outputs together, where its first
    // selected tile comes.
    QList<const CSaveOutputProgramChild*> used;
    // Selected 5, 2, 9 with a partition of 2, 5, 7 gives 2, 5, 9: port 5 brings in the partition's
    // selected outputs in partition order, port 2 finds it used, and 9 stands alone.
    for (int port : drop.selected) {
        if (port == 0)
            continue;
        const CSaveOutputProgramChild* p = partitionOf(port, partitions);
        if (!p) {
            outputs << port;
            continue;
        }
        if (used.contains(p))
            continue;
        used << p;
        for (int out : p->m_outputs)
            if (selected(out))
                outputs << out;
    }
    return outputs;
}
