#ifndef CSAVEOUTPUTPROGRAMCHILD_H
#define CSAVEOUTPUTPROGRAMCHILD_H

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

// One partition (saved output programme): name, output ports,
// colour, the input saved for recall and its switch type. Only the
// constructor; callers read and write the fields directly.
class CSaveOutputProgramChild : public QObject
{
    Q_OBJECT

public:
    // Empty name and outputs, input 0, type 0, colour Qt::blue lighter by 150.
    explicit CSaveOutputProgramChild(QObject* parent = nullptr);
    ~CSaveOutputProgramChild() override;

    QString m_strName;   // the partition's name (csp_Item); unique among registered partitions
    QList<int> m_outputs; // output port numbers in the order the partition was made (csp_ListID)
    // csp_ListID as read when it names more than this model's outputs in
    // m_outputs (another model's, a part that is no number): written back
    // as it is. Empty for a list that m_outputs writes.
    QString m_strStoredOutputs;
    QColor m_color;      // colour of the partition's outputs on the wall
    int m_nInput = 0;    // input saved for recall; 0: none (recall sends nothing)
    int m_nType = 0;     // switch type saved for recall (ESwitchType 1 to 8)
};

#endif
