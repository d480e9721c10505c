#ifndef CCOMBINEMGR_H
#define CCOMBINEMGR_H

#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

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

    // The mode of the mode tree's current item, which a drop applies; null
    // when none. The tree's current item comes from the source the wiring
    // hands in (none without a mode tree).
    CCombineCase* currentCase() const;
    void setCurrentItemSource(std::function<QTreeWidgetItem*()> source);

    // Kept though nothing calls them:
    // Stores the mode under the item; returns the mode stored before, or null
    // (not deleted).
    CCombineCase* setCase(QTreeWidgetItem* item, CCombineCase* mode);
    // Deletes the mode stored under the item and removes every entry that
    // referred to it; nothing when the item has no entry.
    void deleteCase(QTreeWidgetItem* item);

    QMap<QTreeWidgetItem*, CCombineCase*> m_cases; // the mode of each mode tree item
    QList<QTreeWidgetItem*> m_items;               // mode items in tree order (kept by the mode tree)

private:
    std::function<QTreeWidgetItem*()> m_currentItem;
};

#endif
