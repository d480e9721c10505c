#ifndef COUTPUTFRAMESTORE_H
#define COUTPUTFRAMESTORE_H

// The wall's grid as the project keeps it: rows and columns in row 1 of
// COutputFrames.
class COutputFrameStore
{
public:
    // Inserts row 1; false on failure (also when the row exists).
    static bool save(int rows, int columns);
    // Row 1's rows and columns; false when there is no row.
    static bool load(int* rows, int* columns);
};

#endif
