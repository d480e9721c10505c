#ifndef CCHANGOVERMGR_H
#define CCHANGOVERMGR_H

#include <QList>
#include <QMap>
#include <QObject>

class CChangoverCase;
class QTreeWidgetItem;

// The changeover manager, one instance g_changoverMgr: the case
// of each changeover tree item and the items in creation order (kept by the
// changeover tree). Owns its cases: deleteCase and the destructor free them,
// each once. A case that newCase or setCase replaces leaves the map without
// being deleted; whoever replaced it owns it.
class CChangoverMgr : public QObject
{
    Q_OBJECT

public:
    // Map and list empty.
    explicit CChangoverMgr(QObject* parent = nullptr);
    // Deletes every case of m_cases.
    ~CChangoverMgr() override;

    // The case stored under the item; null when none (adds nothing).
    CChangoverCase* caseFor(QTreeWidgetItem* item) const;
    // Stores the case under the item; returns the previous one (not deleted) or null.
    CChangoverCase* setCase(QTreeWidgetItem* item, CChangoverCase* changeover);
    // Creates an empty case, stores it under the item (replacing any entry
    // without deleting it) and returns it; the item is not added to m_items.
    CChangoverCase* newCase(QTreeWidgetItem* item);

    // Kept though nothing calls it:
    // Deletes the case stored under the item, if any; afterwards no entry
    // refers to it.
    void deleteCase(QTreeWidgetItem* item);

    QMap<QTreeWidgetItem*, CChangoverCase*> m_cases; // the case of each changeover item
    QList<QTreeWidgetItem*> m_items;                 // changeover items in creation/load order
};

#endif
