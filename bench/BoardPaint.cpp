// boardpaint.exe [ROUNDS]
// The board's full repaint against one BitBlt of the same area: the board's paint (the
// background filled as the paint box does, then the board painter with the 114 pictures)
// into a memory device context, many rounds; then the same area copied with one BitBlt as
// many rounds. Prints the time of each per repaint and their ratio (the median of five
// runs), and the time the painter takes to make its picture of the board after a size
// change (render_us) and, for comparison, to draw the 114 pictures one by one through the
// image list (drawn_us).

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BoardGeometry.h"
#include "BoardPainter.h"
#include "BoardPictures.h"
#include "Controls.h"
#include "Timing.h"

using namespace grinpad;

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 2000;
    InitCommonControls();
    // The program's own 24-pixel pictures, as it loads them.
    const std::unique_ptr<TImageList> pictures = MakeBoardPictures(PictureSide);
    const TImageList& images = *pictures;

    // The board at its stored size: 19 columns, six rows.
    const int width = 475, height = 150;
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HDC source = CreateCompatibleDC(screen);
    HBITMAP targetBits = CreateCompatibleBitmap(screen, width, height);
    HBITMAP sourceBits = CreateCompatibleBitmap(screen, width, height);
    SelectObject(target, targetBits);
    SelectObject(source, sourceBits);
    ReleaseDC(nullptr, screen);
    HBRUSH background = GetSysColorBrush(COLOR_BTNFACE);
    const RECT area{0, 0, width, height};
    const std::vector<TGridPoint> positions = PaintPositions(width);

    const COLORREF colour = GetSysColor(COLOR_BTNFACE);
    TBoardPainter painter(images);
    auto repaint = [&] {
        FillRect(target, &area, background);
        painter.Paint(target, area, width, height, colour);
        GdiFlush();
    };
    auto blit = [&] {
        BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
        GdiFlush();
    };
    auto drawEach = [&] {
        FillRect(target, &area, background);
        for (size_t k = 0; k < positions.size(); ++k)
            images.Draw(target, positions[k].X, positions[k].Y, static_cast<int>(k), true);
        GdiFlush();
    };
    repaint();
    blit();
    std::vector<double> repaints, blits, ratios, renders, drawn;
    for (int run = 0; run < 5; ++run) {
        double t0 = NowMicroseconds();
        for (int r = 0; r < rounds; ++r) repaint();
        const double perRepaint = (NowMicroseconds() - t0) / rounds;
        t0 = NowMicroseconds();
        for (int r = 0; r < rounds; ++r) blit();
        const double perBlit = (NowMicroseconds() - t0) / rounds;
        repaints.push_back(perRepaint);
        blits.push_back(perBlit);
        ratios.push_back(perRepaint / perBlit);
        // A size change: the painter makes its picture again.
        t0 = NowMicroseconds();
        TBoardPainter fresh(images);
        fresh.Paint(target, area, width, height, colour);
        GdiFlush();
        renders.push_back(NowMicroseconds() - t0);
        t0 = NowMicroseconds();
        drawEach();
        drawn.push_back(NowMicroseconds() - t0);
    }
    std::printf("board_repaint_us=%.2f bitblt_us=%.2f ratio=%.2f render_us=%.0f drawn_us=%.0f\n", Median(repaints),
                Median(blits), Median(ratios), Median(renders), Median(drawn));
    DeleteDC(target);
    DeleteDC(source);
    DeleteObject(targetBits);
    DeleteObject(sourceBits);
    return 0;
}
