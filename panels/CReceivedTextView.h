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
//
// Received bytes on a shown box wait for the frame as bytes, the newest
// kFrameBytes of them: what a flood sends beyond that before the frame is
// not shown, and one line "[... N bytes not shown]" stands in its place.
class CReceivedTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    static const int kBlockLength = 256;
    // Longest wait of shown text, and most text held back for it.
    static const int kFrameMs = 30;
    static const int kMaxPending = 4096;  // shown
    // Most received bytes a shown box puts in per frame.
    static const int kFrameBytes = 8192;

    explicit CReceivedTextView(QWidget* parent = nullptr);

    // Adds text at the end, right after the text already there.
    void appendChunk(const QString& text);
    // The same for received bytes, decoded as UTF-8; on a shown box a flood
    // is cut down to what a frame shows.
    void appendReceived(const char* data, int len);
    // Received bytes left out since the last clear, the ones still waiting
    // for their line included.
    qint64 notShownBytes() const { return m_notShownTotal + m_notShown; }
    // Received bytes waiting for the next frame.
    int queuedBytes() const { return m_queuedBytes; }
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
    QString queuedText() const;
    void takeQueued();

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
    // Received bytes of a shown box waiting for the frame, as received.
    std::deque<QByteArray> m_queued;
    int m_queuedBytes = 0;
    // Bytes the queue gave up since it was last taken, and before that.
    qint64 m_notShown = 0;
    qint64 m_notShownTotal = 0;
    // The last character held or shown was a line end (or there is none).
    bool m_bLineStart = true;

    // userState of a block whose end is a display break, not a line end.
    static const int kSoftEnd = 1;
};

#endif
