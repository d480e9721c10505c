#ifndef CCOMBINEMGR_H
#define CCOMBINEMGR_H

#include <QList>
#include <QMap>
#include <QObject>

class CCombineCase;
class QTreeWidgetItem;

// The mode manager, one instance g_combineMgr: the mode of each
// mode tree item and the mode items in tree order. Holds its modes for the
// life of the process; reads no database and sends nothing.
class CCombineMgr : public QObject
{
    Q_OBJECT

public:
    explicit CCombineMgr(QObject* parent = nullptr);
    // Releases the containers; deletes no mode.
    ~CCombineMgr() override;

    // The mode stored under the item; null when none (adds nothing).
    CCombineCase* caseFor(QTreeWidgetItem* item) const;
    // Creates a mode (no parent), stores it under the item (replacing any
    // previous entry without deleting it) and returns it.
    CCombineCase* newCase(QTreeWidgetItem* item);
    // Stores the mode under the item; returns the mode stored before, or null
    // (not deleted). Nothing calls it.
    CCombineCase* setCase(QTreeWidgetItem* item, CCombineCase* mode);
    // Deletes the mode stored under the item and removes every entry that
    // referred to it; nothing when the item has no entry. Nothing calls it.
    void deleteCase(QTreeWidgetItem* item);

    // A mode dropped on the wall: the mode tree applies its current mode.
    void requestApply() { emit applyRequested(); }

    QMap<QTreeWidgetItem*, CCombineCase*> m_cases; // the mode of each mode tree item
    QList<QTreeWidgetItem*> m_items;               // mode items in tree order (kept by the mode tree)

signals:
    void applyRequested();
};

#endif
