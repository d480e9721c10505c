#ifndef CMONITORVIEW_H
#define CMONITORVIEW_H

#include <QGraphicsView>
#include <QList>
#include <QMenu>
#include <QRect>

#include "project/CModeStore.h"

class CChangoverCase;
class CCombineCase;
class CMonitorItem;
class CSaveOutputProgramChild;
class CScreenScene;

// The monitor strip below the wall: one row of monitoring windows numbered
// after the wall's outputs, their context menu and edits, and the linkage of
// partitions to windows (kept in the monitor model).
class CMonitorView : public QGraphicsView
{
    Q_OBJECT

public:
    CMonitorView();
    ~CMonitorView() override;

    void init();
    void updateScrollRange();
    // One window at the end of the row; null when no number up to 999 is free.
    CMonitorItem* addMonitor();
    // The name a new window of the number gets ("/monitoring_video" and the
    // number); a window so named takes its new number's when renumbered.
    static QString defaultName(int number);
    // The default name of the number in the language in use or in any other
    // of the UI text file (a window named before a language switch).
    static bool isDefaultName(const QString& name, int number);
    // Rebuilds the strip from a mode's saved windows.
    void loadMode(CCombineCase* mode);
    // The strip holds exactly these windows, shown from the first; a window
    // linked to a partition is linked again to the registered partition of
    // its zone name.
    void rebuild(const QList<CModeStore::MonitorRow>& rows);
    // Rebuilds the strip from a changeover's monitor records.
    void loadChangoverCase(const QList<QGraphicsItem*>& keys, CChangoverCase* changeover);

    // The numbers of the selected windows (with a record), in the scene's order.
    QList<int> selectedPorts() const;
    // The number of the window linked to the partition; 0 when none.
    int linkageOf(const CSaveOutputProgramChild* partition) const;
    bool isLinked(const CSaveOutputProgramChild* partition) const;
    // Links the window of that number to the partition, giving its record the
    // input the partition carries now; returns the number linked before.
    int linkPartition(const CSaveOutputProgramChild* partition, int port);

    // Fills m_contextMenu for the current selection (the right-click shows it).
    void buildContextMenu();

    // Listeners of the monitor model: repaint the window of a number at the
    // strip's next frame (CScreenScene::repaintInFrame).
    static void repaintWindow(int port);

    QMenu m_contextMenu;
    double m_dWindowWidth = 150;
    double m_dWindowHeight = 100;
    double m_dNextX = 0;
    double m_dGap = 3;
    QRect m_viewRect;
    CScreenScene* m_pScene = nullptr;
    QList<QGraphicsItem*> m_windows;

public slots:
    void sl_InsertMonitor();
    void sl_DelMonitor();
    void sl_DelAllMonitor();
    void sl_ReName();
    void sl_ReColor();
    void sl_ReFont();
    void sl_ReOutPort();
    void sl_Linkage();
    void sl_SetText();

protected:
    // Only drags from the program's own trees reach the items.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Deletes every window and its record and forgets their numbers.
    void removeAllWindows();
    // A window at the position, added to the scene, numbered and registered.
    CMonitorItem* placeWindow(double x, double y, int port, bool atFront);
    // The selected windows that have a record, in the scene's order.
    QList<CMonitorItem*> selectedWindows() const;
    // Sets the bar's page step and range, then moves it to its minimum or maximum.
    void setScrollRange(bool toEnd);
};

#endif
