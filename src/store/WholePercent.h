#pragma once

// n of total as a whole percentage: the ratio rounded to two decimals, an exact half upwards, in
// whole numbers so that no floating-point error can show; 0 of a total of none. The status bar's
// summary and the reports give their shares so.
inline int wholePercent(int n, int total)
{
    if (total <= 0)
        return 0;
    return int((200LL * n + total) / (2LL * total));
}
