/*
 * Edits a label's text and one character format that holds for all of it. The constructor builds
 * the tool bar, then the editor, then loads the given format; this order matters, because
 * sl_setCurrentFormat reads the tool bar's controls and writes to m_pFormat and the editor. When
 * the user changes a control, that slot rebuilds the whole format from all the controls. sl_OK
 * takes over the text, and applyTo hands format and text to a record afterwards. Alignment and
 * text colour act on the editor alone and do not enter m_pFormat.
 */
#include "wall/CDlgSetText.h"

#include "viewbase/CDialogKeys.h"
#include "project/CModalSeam.h"
#include "project/COutPutPort.h"
#include "project/globals.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Written for a pressed bold key and compared in loadFormat: both must use the same number, or a
// bold label would open with the key up.
constexpr int kBold = 75;
} // namespace

CDlgSetText::CDlgSetText(const QTextCharFormat* format, const QString& text) : QDialog(nullptr)
{
    setWindowTitle(tr("Set Text"));
    setFixedSize(300, 200);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setModal(true);
    m_defaultColor = Qt::black;

    createToolBar();
    createTextEdit();

    m_pOkButton = new QPushButton(uiText(QStringLiteral("/sure_attribute")), this);
    connect(m_pOkButton, &QPushButton::clicked, this, &CDlgSetText::sl_OK);

    auto* editLayout = new QVBoxLayout;
    editLayout->addWidget(m_pToolBar);
    editLayout->addWidget(m_pTextEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOkButton);
    m_pMainLayout = new QVBoxLayout;
    m_pMainLayout->addLayout(editLayout);
    m_pMainLayout->addLayout(buttons);
    setLayout(m_pMainLayout);

    applyStyleSheets();
    loadFormat(format, text);
    // No key is the default: Return in the font or size list takes nothing.
    CDialogKeys::set(this, nullptr, {});
}

// Builds no controls: the widget pointers and m_pFormat stay null, so createToolBar and then
// createTextEdit must run before a method that uses them.
CDlgSetText::CDlgSetText(QWidget* parent) : QDialog(parent)
{
}

CDlgSetText::~CDlgSetText()
{
    // The format is no QObject, so no parent frees it.
    delete m_pFormat;
}

void CDlgSetText::createToolBar()
{
    m_pFontBox = new QFontComboBox;
    m_pFontBox->setFixedSize(120, 26);
    m_pFontBox->setEditable(false);
    connect(m_pFontBox, &QFontComboBox::currentFontChanged, this, &CDlgSetText::sl_setCurrentFormat);

    m_pSizeBox = new QComboBox;
    m_pSizeBox->setEditable(false);
    m_pSizeBox->setFixedSize(50, 26);
    for (int size = 6; size <= 72; size += 2)
        m_pSizeBox->addItem(QString::number(size));
    // Entry 8 is size 6 + 8 * 2 = 22. It is chosen before the connect, since the slot would write
    // through m_pFormat, which is still null here.
    m_pSizeBox->setCurrentIndex(8);
    connect(m_pSizeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CDlgSetText::sl_setCurrentFormat);

    const auto styleButton = [this](const QString& tip) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setToolTip(tip);
        // clicked comes from a press and not from setChecked, so loadFormat can set the keys
        // without running the slot.
        connect(button, &QToolButton::clicked, this, &CDlgSetText::sl_setCurrentFormat);
        return button;
    };
    m_pBoldButton = styleButton(tr("Bold"));
    m_pItalicButton = styleButton(tr("Italic"));
    m_pUnderlineButton = styleButton(tr("Underline"));

    m_pToolBar = new QToolBar;
    m_pToolBar->setFixedHeight(30);
    m_pToolBar->addWidget(m_pFontBox);
    m_pToolBar->addWidget(m_pSizeBox);
    m_pToolBar->addWidget(m_pBoldButton);
    m_pToolBar->addWidget(m_pItalicButton);
    m_pToolBar->addWidget(m_pUnderlineButton);
    m_pToolBar->setMovable(false);
}

void CDlgSetText::createTextEdit()
{
    m_pFormat = new QTextCharFormat;
    m_pTextEdit = new QTextEdit;
    // Labels are plain text, never taken as HTML.
    m_pTextEdit->setAcceptRichText(false);
    m_pTextEdit->setTextColor(m_defaultColor);
    sl_setCurrentFormat();
}

void CDlgSetText::applyStyleSheets()
{
    m_pToolBar->setStyleSheet(QStringLiteral(
        "QToolBar{background-color:rgba(230,230,230,255);"
        "background-color:qlineargradient(x1:0, y1:0, x2:1, y2:1,stop:0 rgba(230,230,230,255),stop:0.4 white, "
        "stop:1 rgba(230,230,230,255));"
        "border-color:rgba(200,200,200,255)}"));
    m_pFontBox->setStyleSheet(QStringLiteral("QComboBox{background-color:white;}"));
    m_pSizeBox->setStyleSheet(QStringLiteral("QComboBox{background-color:white;}"));
    m_pBoldButton->setIcon(QIcon(QStringLiteral(":/image/textbold.png")));
    m_pItalicButton->setIcon(QIcon(QStringLiteral(":/image/textitalic.png")));
    m_pUnderlineButton->setIcon(QIcon(QStringLiteral(":/image/textunder.png")));
}

void CDlgSetText::loadFormat(const QTextCharFormat* format, const QString& text)
{
    m_pTextEdit->setPlainText(text);
    // With all the text selected, the format merged by the slot reaches every character, and
    // typing replaces the old label.
    m_pTextEdit->selectAll();

    const QTextCharFormat source = format ? *format : QTextCharFormat();
    m_pFormat->setFontFamily(source.font().family());
    m_pFormat->setFontPointSize(source.hasProperty(QTextFormat::FontPointSize) ? source.fontPointSize() : 0);
    // Not bold is the normal weight: a weight of 0 would make every font
    // built from the format the thinnest one.
    const int weight = source.fontWeight();
    m_pFormat->setFontWeight(weight == 0 ? int(QFont::Normal) : weight);
    m_pFormat->setFontItalic(source.fontItalic());
    m_pFormat->setFontUnderline(source.fontUnderline());

    // Looked up before setCurrentFont below, whose signal can run the slot and overwrite the size
    // with the one still in the list. For 12 points the index is 3: the slot may put 22 into
    // m_pFormat, then setCurrentIndex(3) runs it again and 12 is back. The size is cut to a whole
    // number, so 12.5 also selects 12; a size not in the list, such as 13, gives -1 and no
    // selection.
    const int sizeIndex = m_pSizeBox->findText(QString::number(int(m_pFormat->fontPointSize())),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The keys too must be set before setCurrentFont, because the slot copies their state into
    // m_pFormat.
    m_pItalicButton->setChecked(m_pFormat->fontItalic());
    m_pUnderlineButton->setChecked(m_pFormat->fontUnderline());
    m_pBoldButton->setChecked(m_pFormat->fontWeight() == kBold);

    m_pTextEdit->setFont(m_pFormat->font());
    m_pTextEdit->setFocus();
    m_pFontBox->setCurrentFont(m_pFormat->font());
    m_pSizeBox->setCurrentIndex(sizeIndex);
}

void CDlgSetText::sl_setCurrentFormat()
{
    m_pFormat->setFontFamily(m_pFontBox->currentFont().family());
    m_pFormat->setFontPointSize(m_pSizeBox->currentIndex() < 0 ? 0 : m_pSizeBox->currentText().toInt());
    m_pFormat->setFontWeight(m_pBoldButton->isChecked() ? kBold : int(QFont::Normal));
    m_pFormat->setFontItalic(m_pItalicButton->isChecked());
    m_pFormat->setFontUnderline(m_pUnderlineButton->isChecked());
    // The merge acts on the selection or, without one, on what is typed next, and leaves
    // properties that m_pFormat lacks, such as the colour, as they are.
    m_pTextEdit->mergeCurrentCharFormat(*m_pFormat);
    m_pTextEdit->setFont(m_pFormat->font());
    m_pTextEdit->setFocus();
}

// m_strText is filled by sl_OK alone, so renaming before that would give the record an empty name.
void CDlgSetText::applyTo(COutPutPort* record, bool rename) const
{
    if (!record)
        return;
    // Each record keeps a copy of its own.
    record->setTextFormat(new QTextCharFormat(*m_pFormat));
    record->m_font = m_pFormat->font();
    if (rename)
        record->m_strName = m_strText;
}

void CDlgSetText::sl_OK()
{
    m_strText = m_pTextEdit->toPlainText();
    close();
}

void CDlgSetText::closeEvent(QCloseEvent* event)
{
    // The base handler is not called, so reject() does not run; hiding the window is what ends
    // exec().
    event->accept();
}

void CDlgSetText::sl_setAlignLeft()
{
    // AlignAbsolute keeps left as left in a right-to-left paragraph, where it would otherwise be
    // mirrored.
    m_pTextEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

void CDlgSetText::sl_setAlignRight()
{
    m_pTextEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
}

void CDlgSetText::sl_setAlignCenter()
{
    m_pTextEdit->setAlignment(Qt::AlignCenter);
}

void CDlgSetText::sl_setAlignJustify()
{
    m_pTextEdit->setAlignment(Qt::AlignJustify);
}

QMenu* CDlgSetText::createColorMenu()
{
    m_pColorMenu = new QMenu(this);
    const struct
    {
        QColor color;
        const char* name;
    } colors[] = {{Qt::black, "black"}, {Qt::white, "white"},     {Qt::red, "red"},
                  {Qt::green, "green"}, {Qt::blue, "blue"},       {Qt::cyan, "cyan"},
                  {Qt::magenta, "magenta"}, {Qt::yellow, "yellow"}, {Qt::gray, "gray"}};
    for (const auto& c : colors) {
        QAction* action = m_pColorMenu->addAction(colorSwatchIcon(c.color), tr(c.name));
        action->setData(c.color);
        connect(action, &QAction::triggered, this, &CDlgSetText::sl_clickedMenuCommonAction);
        if (c.color == m_defaultColor)
            m_pColorMenu->setActiveAction(action);
    }
    m_pColorMenu->addSeparator();
    QAction* custom = m_pColorMenu->addAction(tr("自定义"));
    connect(custom, &QAction::triggered, this, &CDlgSetText::sl_clickedMenuCustomAction);
    return m_pColorMenu;
}

void CDlgSetText::showTextColor(const QColor& color)
{
    m_textColor = color;
    m_pTextEdit->setTextColor(color);
    if (m_pColorButton)
        m_pColorButton->setIcon(colorPointerIcon(QStringLiteral(":/image/textpointer.png"), color));
}

void CDlgSetText::sl_clickedMenuCommonAction()
{
    // sender() is null in a direct call, which then passes on an invalid colour.
    const auto* action = qobject_cast<QAction*>(sender());
    showTextColor(action ? action->data().value<QColor>() : QColor());
}

void CDlgSetText::sl_clickedMenuCustomAction()
{
    const QColor color = CModalSeam::getColor(m_textColor, this, tr("自定义"));
    if (color.isValid())
        sl_setCustomColor(color);
}

void CDlgSetText::sl_setCustomColor(const QColor& color)
{
    showTextColor(color);
}

void CDlgSetText::sl_clickedColorSetting()
{
    m_pTextEdit->setTextColor(m_textColor);
}

QIcon CDlgSetText::colorSwatchIcon(const QColor& color)
{
    QPixmap pixmap(20, 20);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    // Every pixel is covered, so the pixmap needs no clearing before an opaque colour.
    painter.fillRect(QRect(0, 0, 20, 20), color);
    return QIcon(pixmap);
}

QIcon CDlgSetText::colorPointerIcon(const QString& imagePath, const QColor& color)
{
    QPixmap pixmap(80, 80);
    // The image is squeezed from 42 x 42 into rows 0 to 58 and the colour bar takes rows 60 to 79.
    // Row 59 and see-through parts of the image stay unpainted, so without this clearing they
    // would show undefined pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QPixmap image(imagePath);
    painter.drawPixmap(QRect(0, 0, 80, 59), image, QRect(0, 0, 42, 42));
    painter.fillRect(QRect(0, 60, 80, 20), color);
    return QIcon(pixmap);
}
