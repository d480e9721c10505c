#ifndef CSCREENVIEW_H
#define CSCREENVIEW_H

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QSet>

#include "project/CModeStore.h"

class CSaveOutputProgramChild;

class CChangoverCase;
class CCombineCase;
class CScreenItem;
class CScreenScene;
class QTimer;

// The output wall: a grid of output tiles, one per output port of the model,
// with scrolling and zoom.
class CScreenView : public QGraphicsView
{
    Q_OBJECT

public:
    CScreenView();
    ~CScreenView() override;

    // A new scene holding a rows x columns grid of tiles numbered from 1.
    void buildGrid(int rows, int columns);
    // Adds rows x columns tiles to the current scene; they take the card
    // list the device reported.
    void fillGrid(int rows, int columns);
    QColor colorOfPort(int port) const;
    // Colour of outputs outside any partition.
    static QColor defaultOutputColor();
    // Sets the bars for an extent in scene units, at the current zoom.
    void updateScrollRange(double width, double height);
    // What the scene must cover: the grid and every tile in it.
    QSizeF wallExtent() const;
    // The scene rectangle for a wall of that extent in the view.
    void fitSceneRect(const QSizeF& extent);
    // 2 ^ ((m_nZoom - 150) / 50): 0.5 at 100, 1 at 150, 8 at 300.
    double zoomScale() const;
    void applyZoom();
    void zoomIn(int step);
    void zoomOut(int step);
    void scaleView(double factor, int x, int y);

    // Ports of the selected tiles in the scene's order of selected items,
    // when two or more are selected; empty otherwise.
    QList<int> selectedPorts() const;
    // True with at most one tile selected, or when a selected tile's output
    // belongs to some partition.
    bool selectionTouchesPartition() const;
    // True when one partition holds every port of selectedPorts().
    bool selectionInOnePartition() const;

    // A drop that the partition tree started: takes the tree's flag and asks
    // the registry for a recall (CSaveOutputProgramGroup::requestRecall).
    // False when the drop is no partition's.
    static bool dropPartition();
    // Recolours the partition and its enabled tiles' records through the
    // registry (CSaveOutputProgramGroup::recolour); nothing is stored.
    static void recolourPartition(CSaveOutputProgramChild* child, const QColor& color);

    // Listeners of the output model. The tiles are found through g_outPutMgr
    // by port, whichever view holds them.
    // A reported route: repaints the output's tile.
    static void repaintOutput(int output);
    // A recall's routing went to the device: the wall and the strip, just
    // rebuilt, are painted once, with the device's reports of these
    // outputs, when the last of them is in or a frame after the first
    // resend, whichever is sooner; not before with the routing they had.
    static void awaitReports(const QList<int>& outputs);
    // A recall begins to change the views (CModeApplier::recallBegins): the
    // wall and the strip are held as above until the reports or the frame,
    // so that nothing of the change shows before the device's word on it.
    static void holdPaint();
    // A double-click in the input tree: routed once, by the tile of the
    // lowest port (the drop rule reads the selection, not the tile).
    static void routeDoubleClickedInput();
    // A partition's new colour: repaints the wall.
    static void repaintWall();
    // An input renamed or removed: every tile shows its routed input's name
    // as the input model has it now.
    static void showInputNames();
    // A card list: enables the tiles (with a record) of the cards present,
    // disables the others, and repaints the wall.
    static void showOutputCardTypes();

    // The wall of a mode: every tile goes, the mode's tiles come in port
    // order with its zoom (the current one when it has none), and its routing
    // is resent (CModeStore::resendRouting). Nothing changes when the rows
    // cannot be read.
    void loadScene(CCombineCase* mode);
    // The same with the mode's tiles already read (a zoom of 0 keeps the
    // current one). The routing table and the output card list stay: they
    // are the device's, and the resend's reports change them. Sends nothing.
    void loadSceneRows(CCombineCase* mode, const QList<CModeStore::SceneRow>& rows, int zoom);
    // The wall of a changeover: every tile goes, then one tile per key (in
    // order, up to the first key without a record) from the case's records,
    // with the device's card list; fonts stay the defaults and nothing is
    // sent.
    void restoreScreens(const QList<QGraphicsItem*>& keys, CChangoverCase* changeover);
    // The grid's rows and columns into COutputFrameStore; false on failure.
    bool saveOutputFrames();
    // A new grid from COutputFrameStore's row; false when there is none (or it
    // does not fit the model).
    bool loadOutputFrames();
    // The mode branch of a drop on a tile: when the mode tree started the
    // drag, takes the tree's flag and applies the tree's current mode
    // (CModeApplier::applyCurrent); true then.
    static bool dropMode();

    // The context menu and its edits.
    // Fills m_contextMenu for the current selection (the right-click shows it).
    void buildContextMenu();
    // The selected tiles in the scene's order of selected items.
    QList<CScreenItem*> selectedTiles() const;
    // The first partition of the registry holding the output; null when none.
    static CSaveOutputProgramChild* partitionOfPort(int port);

    QMenu m_contextMenu;
    CScreenScene* m_pScene = nullptr;
    QList<QGraphicsItem*> m_items;
    QTimer* m_pZoomTimer = nullptr;
    QMenu m_zoomPopup;
    int m_nRows = 0;
    int m_nColumns = 0;
    double m_dNextX = 0;
    double m_dNextY = 0;
    double m_dTileWidth = 200;
    double m_dTileHeight = 100;
    double m_dWallWidth = 0;
    double m_dWallHeight = 0;
    double m_dScale = 1.0;
    QRect m_viewRect;
    int m_nDropPort = 0;
    int m_nZoom = 150;
    // Longest hold of a recall's paint (awaitReports), in ms: a frame
    // (CScreenScene::kFrameMs); tests that need the reports' release
    // whatever the machine's load lengthen it.
    int m_nReportWaitMs = 0;
    // The last locked notice the wheel showed (see wheelEvent).
    QElapsedTimer m_lockedWheel;
    static constexpr int kLockedWheelQuietMs = 1000;

public slots:
    // Rows and columns of the wall from the rows-and-columns dialog.
    void sl_RowCol();
    // Every tile and its record go; the routing table and the card list,
    // the device's, stay.
    void sl_DelAllScr();
    // Name (one tile) or font (one or more) from the text dialog.
    void sl_ReScrNameAndFont();
    // The output resolution dialog for at most ten selected tiles.
    void sl_ReOutPort();
    // The colour dialog: the tiles, or the first partition a tile belongs to.
    void sl_ReGroupColor();
    // One close command per selected output, through one link.
    void sl_ClosePort();
    // The output card dialog on the first selected tile's output.
    void sl_Attribute();
    // A new partition of the selected tiles (two or more), named by the
    // operator, in a dark random colour.
    void sl_NewScr();
    // One new partition of the selected tiles and every partition they touch.
    void sl_SaveOutPort();
    void sl_showTime();

protected:
    // Only drags from the program's own trees reach the items.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The wall's tables forget every tile (records, ports); the tiles and
    // records themselves stay, and so do the routing and the card list.
    void forgetTiles();
    // Ends the hold of awaitReports: the whole wall is painted at once.
    void releasePaint();
    // The views a recall holds: the wall and the strip.
    static QList<QGraphicsView*> heldViews();
    // The outputs of a resend whose reports the wall still waits for.
    QSet<int> m_awaitedReports;
    QTimer* m_pHoldTimer = nullptr;
    // The device's card list, when it has reported one, on tiles just made.
    static void showCardsOnNewTiles();
};

#endif
