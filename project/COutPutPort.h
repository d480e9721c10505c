#ifndef COUTPUTPORT_H
#define COUTPUTPORT_H

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class QTextCharFormat;

// The record of one output tile of the wall. A plain record whose
// fields the other parts read and write directly. Owned by COutPutMgr (records
// made with newOutPortForItem) or by a mode or changeover snapshot.
class COutPutPort : public QObject
{
    Q_OBJECT

public:
    explicit COutPutPort(QObject* parent = nullptr);
    ~COutPutPort() override;

    // Replaces the label's character format; the record takes ownership of
    // `format` and deletes the format it held before (unless it is the same).
    void setTextFormat(QTextCharFormat* format);

    double m_dX = 0;          // x position in the wall's scene (csd_Rx, ccoa_Rx)
    double m_dY = 0;          // y position (csd_Ry, ccoa_Ry)
    QString m_strName;        // the output's label
    int m_nPort = 0;          // output port number, 1 to 999; 0: none yet
    double m_dWidth = 0;      // tile width
    double m_dHeight = 0;     // tile height
    int m_nGridCols = 0;      // columns of the wall grid the tile was laid out in (csd_Column)
    int m_nGridRows = 0;      // rows of that grid (csd_Row)
    QColor m_color;           // fill colour; invalid until set
    QFont m_font;             // label font: "宋体", 12 points, weight 50, not italic
    // Character format for the label, made from m_font; owned by the record,
    // which deletes it in its destructor. Replace it with setTextFormat (or
    // delete the old one yourself before assigning a new one).
    QTextCharFormat* m_pTextFormat = nullptr;
};

#endif
