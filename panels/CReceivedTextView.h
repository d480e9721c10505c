#ifndef CRECEIVEDTEXTVIEW_H
#define CRECEIVEDTEXTVIEW_H

#include <QPlainTextEdit>
#include <QTimer>

#include <deque>

// The console's receive box. Received text is shown joined as it arrived,
// with the line ends it had and no others; the box wraps long lines for
// display. What it keeps is bounded: at most the document's block count of
// lines and kMaxCharacters characters, the oldest lines going first, and a
// run without a line end keeps its newest kLineLength characters, so that
// an echo lays out one line of bounded length.
//
// Text that has not reached the document yet is held in the same lines,
// within the same bounds: a hidden box never edits its document and puts
// the held lines in when shown; a shown one puts them in once a frame.
//
// Received bytes on a shown box wait for the frame as bytes, the newest
// kFrameBytes of them: what a flood sends beyond that before the frame is
// not shown. The text stays the device's own; notShownChanged tells the
// count, for a note outside it.
class CReceivedTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    // Longest line kept: a longer run keeps its newest characters.
    static constexpr int kLineLength = 8192;
    // Most characters kept, in the document and held back each.
    static constexpr int kMaxCharacters = 1 << 20;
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
    // The kept history as received, line ends where the text had them.
    QString receivedText() const;
    // Characters and lines held back.
    int pendingLength() const { return m_heldLength; }
    int pendingBlocks() const { return int(m_held.size()); }

signals:
    // Received bytes left out since the last clear, once more went (0 after a clear).
    void notShownChanged(qint64 bytes);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Adds text at the end; replaceLastLine drops the document's last line
    // first (the text's first line is newer than all of it).
    void insert(const QString& text, bool replaceLastLine);
    // Keeps the document within the bounds once text went in at the line
    // that started at joinedAt.
    void trimDocument(int joinedAt);
    struct HeldBlock;
    void hold(const QString& text);
    void trimFront(HeldBlock& block, int count);
    void dropOldestHeld();
    void openHeldBlock();
    void dropHeld();
    QString queuedText() const;
    void takeQueued();

    // A line not yet in the document; only the last is open. The first
    // continues the document's last line, unless the document is stale.
    struct HeldBlock
    {
        QString text;
        bool lineEnd = false;
    };
    std::deque<HeldBlock> m_held;
    int m_heldLength = 0;
    // The held lines replace the whole document: its text is older than
    // the oldest held line that a bound dropped.
    bool m_documentStale = false;
    // The first held line replaces the document's last one: it left out
    // the older part of their run.
    bool m_bLastLineStale = false;
    QTimer m_frame;
    // Received bytes of a shown box waiting for the frame, as received.
    std::deque<QByteArray> m_queued;
    int m_queuedBytes = 0;
    // Bytes the queue gave up since it was last taken, and before that.
    qint64 m_notShown = 0;
    qint64 m_notShownTotal = 0;
};

#endif
