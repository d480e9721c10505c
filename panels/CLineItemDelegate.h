#ifndef CLINEITEMDELEGATE_H
#define CLINEITEMDELEGATE_H

#include <QStyledItemDelegate>

// Cell editor of a three-column command table: column 1 holds a switching
// command as text, column 2 the same command as hexadecimal character codes.
// Only column 2 is edited; a command of the accepted form ("AV.3V5", with an
// optional final full stop) is written back to both columns.
class CLineItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CLineItemDelegate(QObject* parent = nullptr);
    ~CLineItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Each character's code in upper-case hexadecimal, separated by spaces;
    // code 0 is written "00".
    static QString textToHex(const QString& text);
    // The reverse: each space-separated group is one byte, widened with its sign.
    static QString hexToText(const QString& hex);

    // Whether the text has the accepted command form.
    static bool isAcceptedCommand(const QString& text);

    static const int kEditColumn = 2;
    static const int kTextColumn = 1;
};

#endif
