#ifndef CDLGSETTEXT_H
#define CDLGSETTEXT_H

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QString>

class COutPutPort;
class QComboBox;
class QFontComboBox;
class QMenu;
class QPushButton;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// The label of a screen or monitor window: its text and character format
// (family, point size, bold, italic, underline). OK fills m_strText with the
// plain text; m_pFormat holds the chosen format. exec() returns 0 in every
// case: the caller tells OK by a non-empty m_strText. The dialog owns
// m_pFormat; a caller that keeps the format stores a copy.
class CDlgSetText : public QDialog
{
    Q_OBJECT

public:
    CDlgSetText(const QTextCharFormat* format, const QString& text);
    explicit CDlgSetText(QWidget* parent);
    ~CDlgSetText() override;

    void createToolBar();
    void createTextEdit();
    void applyStyleSheets();
    void loadFormat(const QTextCharFormat* format, const QString& text);
    // After OK: the record (a tile's or a window's) gets a copy of the chosen
    // format and its font, and the text as its name when rename is set.
    void applyTo(COutPutPort* record, bool rename) const;
    // The named-colour menu; no button of the dialog offers it.
    QMenu* createColorMenu();
    static QIcon colorSwatchIcon(const QColor& color);
    static QIcon colorPointerIcon(const QString& imagePath, const QColor& color);

    QFontComboBox* m_pFontBox = nullptr;
    QComboBox* m_pSizeBox = nullptr;
    QToolButton* m_pBoldButton = nullptr;
    QToolButton* m_pItalicButton = nullptr;
    QToolButton* m_pUnderlineButton = nullptr;
    QToolButton* m_pColorButton = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QTextEdit* m_pTextEdit = nullptr;
    QMenu* m_pColorMenu = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QColor m_defaultColor;
    QColor m_textColor;
    QString m_strText;
    QVBoxLayout* m_pMainLayout = nullptr;
    QTextCharFormat* m_pFormat = nullptr;

public slots:
    void sl_setCurrentFormat();
    void sl_setCustomColor(const QColor& color);
    void sl_clickedMenuCustomAction();
    void sl_clickedMenuCommonAction();
    void sl_clickedColorSetting();
    void sl_OK();
    void sl_setAlignLeft();
    void sl_setAlignRight();
    void sl_setAlignCenter();
    void sl_setAlignJustify();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showTextColor(const QColor& color);
};

#endif
