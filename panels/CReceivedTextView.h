#ifndef CRECEIVEDTEXTVIEW_H
#define CRECEIVEDTEXTVIEW_H

#include <QPlainTextEdit>
#include <QTimer>

#include <deque>

class QTextCursor;

// The console's receive box. Received text is shown joined as it arrived; a
// run without a line end is kept in display blocks of at most kBlockLength
// characters, so that an echo lays out one short block and the block cap
// bounds the history. Those breaks are display wraps only: the joined text
// and the copied selection leave them out.
//
// Text that has not reached the document yet is held in the same display
// blocks, capped at the document's block count: a hidden box never edits
// its document and puts the held blocks in when shown; a shown one puts
// them in once a frame.
class CReceivedTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    static const int kBlockLength = 256;
    // Longest wait of shown text, and most text held back for it.
    static const int kFrameMs = 30;
    static const int kMaxPending = 4096;  // shown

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
    // Characters and display blocks held back.
    int pendingLength() const { return m_heldLength; }
    int pendingBlocks() const { return int(m_held.size()); }

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void showEvent(QShowEvent* event) override;

private:
    static void breakBlock(QTextCursor& cursor, bool soft);
    void insert(const QString& text);
    void hold(const QString& text);
    void openHeldBlock();
    void dropHeld();

    // A display block not yet in the document; only the last is open.
    struct HeldBlock
    {
        QString text;
        bool lineEnd = false;
    };
    std::deque<HeldBlock> m_held;
    int m_heldLength = 0;
    // The held blocks replace the whole document: its text is older than
    // the oldest held block that the cap dropped.
    bool m_documentStale = false;
    QTimer m_frame;

    // userState of a block whose end is a display break, not a line end.
    static const int kSoftEnd = 1;
};

#endif
