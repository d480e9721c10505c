#ifndef CRECEIVEDTEXTVIEW_H
#define CRECEIVEDTEXTVIEW_H

#include <QPlainTextEdit>
#include <QTimer>

class QTextCursor;

// The console's receive box. Received text is shown joined as it arrived; a
// run without a line end is kept in display blocks of at most kBlockLength
// characters, so that an echo lays out one short block and the block cap
// bounds the history. Those breaks are display wraps only: the joined text
// and the copied selection leave them out.
class CReceivedTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    static const int kBlockLength = 256;
    // Longest wait of shown text, and most text held back for it.
    static const int kFrameMs = 30;
    static const int kMaxPending = 4096;

    explicit CReceivedTextView(QWidget* parent = nullptr);

    // Adds text at the end, right after the text already there.
    void appendChunk(const QString& text);
    // Puts the text held back for the next frame into the document.
    void flushPending();
    void clearReceived();
    // The kept history as received: line ends where the text had them, no
    // display breaks.
    QString receivedText() const;
    // The same for the document positions from..to (to excluded).
    QString receivedText(int from, int to) const;
    int pendingLength() const { return m_pending.size(); }

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void showEvent(QShowEvent* event) override;

private:
    static void breakBlock(QTextCursor& cursor, bool soft);
    void insert(const QString& text);

    QString m_pending;
    QTimer m_frame;

    // userState of a block whose end is a display break, not a line end.
    static const int kSoftEnd = 1;
};

#endif
