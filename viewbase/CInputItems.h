#ifndef CINPUTITEMS_H
#define CINPUTITEMS_H

class QTreeWidgetItem;

// The input tree's items as the views read them.
class CInputItems
{
public:
    // The port number of an input item (one below a group item) in the input
    // model; 0 for a group, no item, no model or an item of no input.
    static int portOf(QTreeWidgetItem* item);
};

#endif
