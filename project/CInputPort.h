#ifndef CINPUTPORT_H
#define CINPUTPORT_H

#include <QObject>
#include <QString>

// One input of the switcher: name and device input port number.
// Made empty; whoever creates it sets both at once. Owned by its CInputGroup
// or by a mode or changeover snapshot.
class CInputPort : public QObject
{
    Q_OBJECT

public:
    explicit CInputPort(QObject* parent = nullptr);
    ~CInputPort() override;

    QString m_strName; // the name shown in the input tree
    int m_nPort = 0;   // input port number on the device
};

#endif
