/*
 * Places a grid's active children in centred rows and sets their sizes, when the child version
 * differs from the one last laid out.
 */
#include "platform/ui/grid_layout.h"

#include <algorithm>
#include <vector>

#include "platform/engine/game_object.h"

namespace platform {

int GridLayout::ColumnsUsed(int childCount) const {
    int cols = columns;
    if (cols <= 0) {
        float width = gameObject()->transform().size.x;
        // A row of n cells has n - 1 gaps, hence the extra spacing: width 480 with cells of 150
        // and gaps of 10 gives 490 / 160, so 3 columns.
        cols = static_cast<int>((width + spacing.x) / (cellSize.x + spacing.x));
    }
    // At least 1, because LayOut divides by it.
    return std::max(1, std::min(cols, std::max(childCount, 1)));
}

void GridLayout::LayOutIfChanged() {
    if (gameObject()->childrenVersion() == laidOutVersion_) return;
    LayOut();
}

void GridLayout::LayOut() {
    GameObject* self = gameObject();
    laidOutVersion_ = self->childrenVersion();
    std::vector<GameObject*> cells;
    for (GameObject* child : self->Children())
        if (child->activeSelf() && !child->isDestroyed()) cells.push_back(child);
    const int n = static_cast<int>(cells.size());
    if (n == 0) return;
    const int cols = ColumnsUsed(n);
    const int rows = (n + cols - 1) / cols;
    const float stepX = cellSize.x + spacing.x;
    const float stepY = cellSize.y + spacing.y;
    const float top = (rows * stepY - spacing.y) / 2 - cellSize.y / 2;
    for (int k = 0; k < n; ++k) {
        int row = k / cols, col = k % cols;
        int inRow = std::min(cols, n - row * cols);  // the last row is centred too
        // Five cells of 150 with gaps of 10 in 3 columns: the first row sits at x -160, 0, 160 and
        // y 80, the second at x -80, 80 and y -80.
        float left = -(inRow * stepX - spacing.x) / 2 + cellSize.x / 2;
        Transform& t = cells[k]->transform();
        t.localPosition.x = left + col * stepX;
        t.localPosition.y = top - row * stepY;
        t.size = cellSize;
    }
}

}  // namespace platform
